#include "render/net_layout.h"

bool net_cell(PixelRef p, int* column, int* row) { return layout_stream_place(p, row, column); }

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
