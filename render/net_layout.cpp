#include "render/net_layout.h"

const NetPiece NET_PIECES[NET_PIECE_COUNT] = {
    {SURFACE_D, 0, 40, 0, 1, 39, -1},      // frame rows 0-39, columns 0-103: row 39 - f
    {SURFACE_D, 40, 40, 287, -1, -40, 1},  // columns 184-287: row 40 + f, column 287 - c
    {SURFACE_W1, 0, 32, 0, 1, 40, 1},
    {SURFACE_W2, 0, 32, 104, 1, 40, 1},
    {SURFACE_W3, 0, 32, 184, 1, 40, 1},
    {SURFACE_W4, 0, 32, 288, 1, 40, 1},
    {SURFACE_B, 0, 40, 0, 1, 72, 1},       // rows 72-111, columns 0-103: row f - 72
    {SURFACE_B, 40, 40, 287, -1, 151, -1}, // columns 184-287: row 151 - f, column 287 - c
};

static const NetPiece* net_piece_of(PixelRef p) {
  if (p.surface < SURFACE_W1 || p.surface > SURFACE_B) return nullptr;
  if (p.x >= surface_columns((SurfaceId)p.surface) || p.y >= surface_rows((SurfaceId)p.surface)) return nullptr;
  for (const NetPiece& piece : NET_PIECES) {
    if (piece.surface == p.surface && p.y >= piece.first_row && p.y < piece.first_row + piece.rows) return &piece;
  }
  return nullptr;
}

bool net_cell(PixelRef p, int* column, int* row) {
  const NetPiece* piece = net_piece_of(p);
  if (!piece) return false;
  *column = piece->column_origin + piece->column_sign * p.x;
  *row = piece->row_origin + piece->row_sign * p.y;
  return true;
}

// A lamp edge at e maps to origin + e going forwards, and to origin + 1 - e
// going backwards (lamp k then fills origin - k .. origin - k + 1).
static double net_edge(int origin, int sign, double e) { return sign > 0 ? origin + e : origin + 1 - e; }

void net_point(const NetPiece& piece, double u, double v, double* x, double* y) {
  *x = net_edge(piece.column_origin, piece.column_sign, u);
  *y = net_edge(piece.row_origin, piece.row_sign, v);
}

NetFit net_fit(int width, int height) {
  const double across = (double)width / NET_COLUMNS;
  const double down = (double)height / NET_ROWS;
  NetFit fit;
  fit.scale = across < down ? across : down;
  fit.left = (width - NET_COLUMNS * fit.scale) / 2.0;
  fit.top = (height - NET_ROWS * fit.scale) / 2.0;
  return fit;
}
