// The unfolded room of the net view, laid out as the stream frame is: the walls
// side by side in rows 40 to 71 of a 368 x 112 lamp grid, the ceiling halves
// above W1 and (turned half a turn) above W3, the floor halves below them. The
// view draws one quad per piece; tests and guides use the same table. No GL.
#pragma once
#include "room/room.h"

const int NET_COLUMNS = 368;
const int NET_ROWS = 112;

// Rows first_row .. first_row + rows - 1 of a surface, every column: lamp
// (c, r) fills the net cell at column column_origin + column_sign * c and row
// row_origin + row_sign * r.
struct NetPiece {
  SurfaceId surface;
  int first_row;
  int rows;
  int column_origin;
  int column_sign;
  int row_origin;
  int row_sign;
};

const int NET_PIECE_COUNT = 8;
extern const NetPiece NET_PIECES[NET_PIECE_COUNT];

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
