// Stepping across the box: one lamp along a direction, folding over surface edges.
// A fixed table of the 24 edges (six surfaces, four edges each) says where a step
// that leaves a surface lands and how its direction turns.
#include "room/step.h"

// Clockwise cycle of directions as seen on a wall from inside the room, and the
// place of each direction code in it (-1 for codes that are not directions).
static const Direction CLOCKWISE[8] = {DIR_DOWN, DIR_DOWNLEFT, DIR_LEFT, DIR_UPLEFT,
                                       DIR_UP,   DIR_UPRIGHT,  DIR_RIGHT, DIR_DOWNRIGHT};
static const int8_t CYCLE_INDEX[10] = {-1, 1, 0, 7, 2, -1, 6, 3, 4, 5};

// Column and row components; on the ceiling the row component is negated.
static const int8_t STEP_DX[10] = {0, -1, 0, 1, -1, 0, 1, -1, 0, 1};
static const int8_t STEP_DY[10] = {0, 1, 1, 1, 0, 0, 0, -1, -1, -1};

static const int SURFACE_COLS[7] = {0, 104, 80, 104, 80, 104, 104};
static const int SURFACE_ROWS[7] = {0, 32, 32, 32, 32, 80, 80};

Direction direction_rotate(Direction d, int n) {
  int k = n >= 0 ? n % 8 : (8 - ((-(long long)n) % 8)) % 8;
  if (k == 0) return d;
  if (d > 9 || CYCLE_INDEX[d] < 0) return DIR_NONE;
  return CLOCKWISE[(CYCLE_INDEX[d] + k) & 7];
}

// Where a step over one edge lands: each landing coordinate is
// base + a * nx + b * ny, with (nx, ny) the would-be position off the surface.
// turn is in eighths clockwise, already reduced to 0..7.
struct EdgeRule {
  uint8_t to;
  int16_t x_base;
  int8_t x_nx, x_ny;
  int16_t y_base;
  int8_t y_nx, y_ny;
  uint8_t turn;
};

enum { EDGE_LEFT = 0, EDGE_RIGHT = 1, EDGE_TOP = 2, EDGE_BOTTOM = 3 };

// Indexed by surface, then by edge: column -1, column = columns, row -1, row = rows.
static const EdgeRule EDGES[7][4] = {
    {},
    // W1
    {{SURFACE_W4, 79, 0, 0, 0, 0, 1, 0},
     {SURFACE_W2, 0, 0, 0, 0, 0, 1, 0},
     {SURFACE_D, 0, 1, 0, 0, 0, 0, 0},
     {SURFACE_B, 0, 1, 0, 0, 0, 0, 0}},
    // W2
    {{SURFACE_W1, 103, 0, 0, 0, 0, 1, 0},
     {SURFACE_W3, 0, 0, 0, 0, 0, 1, 0},
     {SURFACE_D, 103, 0, 0, 0, 1, 0, 6},
     {SURFACE_B, 103, 0, 0, 0, 1, 0, 2}},
    // W3
    {{SURFACE_W2, 79, 0, 0, 0, 0, 1, 0},
     {SURFACE_W4, 0, 0, 0, 0, 0, 1, 0},
     {SURFACE_D, 103, -1, 0, 79, 0, 0, 4},
     {SURFACE_B, 103, -1, 0, 79, 0, 0, 4}},
    // W4
    {{SURFACE_W3, 103, 0, 0, 0, 0, 1, 0},
     {SURFACE_W1, 0, 0, 0, 0, 0, 1, 0},
     {SURFACE_D, 0, 0, 0, 79, -1, 0, 2},
     {SURFACE_B, 0, 0, 0, 79, -1, 0, 6}},
    // D (ceiling)
    {{SURFACE_W4, 79, 0, -1, 0, 0, 0, 6},
     {SURFACE_W2, 0, 0, 1, 0, 0, 0, 2},
     {SURFACE_W1, 0, 1, 0, 0, 0, 0, 0},
     {SURFACE_W3, 103, -1, 0, 0, 0, 0, 4}},
    // B (floor)
    {{SURFACE_W4, 79, 0, -1, 31, 0, 0, 2},
     {SURFACE_W2, 0, 0, 1, 31, 0, 0, 6},
     {SURFACE_W1, 0, 1, 0, 31, 0, 0, 0},
     {SURFACE_W3, 103, -1, 0, 31, 0, 0, 4}},
};

void room_step(PixelRef p, Direction d, PixelRef* next, Direction* next_dir) {
  *next = PIXEL_NONE;
  *next_dir = DIR_NONE;
  const int s = p.surface;
  if (s < 1 || s > 6 || d > 9 || CYCLE_INDEX[d] < 0) return;
  const int cols = SURFACE_COLS[s];
  const int rows = SURFACE_ROWS[s];
  // A lamp off its own surface has no neighbours, like none.
  if (p.x >= cols || p.y >= rows) return;

  const int nx = p.x + STEP_DX[d];
  const int ny = p.y + (s == SURFACE_D ? -STEP_DY[d] : STEP_DY[d]);
  const bool x_in = (unsigned)nx < (unsigned)cols;
  const bool y_in = (unsigned)ny < (unsigned)rows;
  if (x_in && y_in) {
    next->surface = (uint8_t)s;
    next->x = (uint16_t)nx;
    next->y = (uint16_t)ny;
    *next_dir = d;
    return;
  }
  if (!x_in && !y_in) return;  // diagonal over a surface corner

  int edge;
  if (!x_in) edge = nx < 0 ? EDGE_LEFT : EDGE_RIGHT;
  else edge = ny < 0 ? EDGE_TOP : EDGE_BOTTOM;
  const EdgeRule& r = EDGES[s][edge];
  next->surface = r.to;
  next->x = (uint16_t)(r.x_base + r.x_nx * nx + r.x_ny * ny);
  next->y = (uint16_t)(r.y_base + r.y_nx * nx + r.y_ny * ny);
  *next_dir = CLOCKWISE[(CYCLE_INDEX[d] + r.turn) & 7];
}

bool room_run(PixelRef p, Direction d, RoomRun* run) {
  const int s = p.surface;
  if (s < 1 || s > 6) return false;
  const int cols = SURFACE_COLS[s];
  const int rows = SURFACE_ROWS[s];
  if (p.x >= cols || p.y >= rows) return false;
  if (d > 9 || CYCLE_INDEX[d] < 0) {
    // No direction: the run is the lamp itself.
    run->length = 1;
    run->dx = 0;
    run->dy = 0;
    return true;
  }
  const int dx = STEP_DX[d];
  const int dy = s == SURFACE_D ? -STEP_DY[d] : STEP_DY[d];
  const int far = cols + rows;  // more steps than any surface has
  const int along_x = dx > 0 ? cols - 1 - p.x : dx < 0 ? p.x : far;
  const int along_y = dy > 0 ? rows - 1 - p.y : dy < 0 ? p.y : far;
  run->length = (along_x < along_y ? along_x : along_y) + 1;
  run->dx = dx;
  run->dy = dy;
  return true;
}
