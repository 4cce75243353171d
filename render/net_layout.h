// The net view's geometry: the stream layout's pieces (room/layout.h) as
// lamp-unit points of a 368 x 112 grid, and how that grid fits a window. The
// view draws one quad per piece; tests and guides use the same table. No GL.
#pragma once
#include "room/layout.h"
#include "room/room.h"

const int NET_COLUMNS = LAYOUT_COLUMNS;
const int NET_ROWS = LAYOUT_STREAM_ROWS;

// A piece of the net is a piece of the stream layout: lamp (c, r) fills the
// net cell at column column_origin + column_sign * c and row row_origin +
// row_sign * r.
typedef LayoutPiece NetPiece;
const int NET_PIECE_COUNT = LAYOUT_STREAM_PIECE_COUNT;
inline const NetPiece (&NET_PIECES)[NET_PIECE_COUNT] = LAYOUT_STREAM_PIECES;

// The net cell (column, row) of a lamp; false for none.
bool net_cell(PixelRef p, int* column, int* row);
// The net point (in lamp units, from the top left) of the lamp-grid point at
// column edge u and row edge v of a piece (u = 0 .. columns, v = first_row ..
// first_row + rows).
void net_point(const NetPiece& piece, double u, double v, double* x, double* y);

// How the net fits a window of width x height pixels: lamps of `scale` pixels,
// the whole net centred; net point (x, y) lies at window pixel
// (left + x * scale, top + y * scale), counted from the top left.
struct NetFit {
  double scale;
  double left;
  double top;
};
NetFit net_fit(int width, int height);
