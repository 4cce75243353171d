// Which picture the view draws (the room from inside, the unfolded net, or the
// box from outside), the guides switch, and the outside view's orbit. Set by
// the view= option and the F2 / F3 keys; read by the view every frame. No GL.
#pragma once
#include "render/camera.h"

enum ViewKind { VIEW_ROOM = 0, VIEW_NET = 1, VIEW_OUTSIDE = 2 };
const int VIEW_KIND_COUNT = 3;

extern ViewKind view_kind;
// Surface outlines and a faint line every GUIDE_SPACING lamps, over the lamps.
extern bool view_guides;
const int GUIDE_SPACING = 8;

// "room", "net" or "outside" (case ignored); false leaves *kind unchanged.
bool view_kind_parse(const char* text, ViewKind* kind);
const char* view_kind_name(ViewKind kind);
// room -> net -> outside -> room.
ViewKind view_kind_next(ViewKind kind);

// The outside view circles the room: heading in radians (0 looks towards +y,
// i.e. at W1 from beyond W3; positive turns right, towards +x) and elevation
// above the horizontal, limited to OUTSIDE_ELEVATION_MIN..MAX.
struct OutsideOrbit {
  double heading;
  double elevation;
};
extern OutsideOrbit view_outside_orbit;
const double OUTSIDE_HEADING_START = 0.7853981633974483;     // 45 degrees: beyond the W3/W4 corner
const double OUTSIDE_ELEVATION_START = 0.6108652381980153;   // 35 degrees
const double OUTSIDE_ELEVATION_MIN = 0.2617993877991494;     // 15 degrees
const double OUTSIDE_ELEVATION_MAX = 1.3089969389957472;     // 75 degrees
const double OUTSIDE_DISTANCE = 26.0;                        // eye to OUTSIDE_TARGET
const double OUTSIDE_FIELD_OF_VIEW = 40.0;                   // vertical, degrees
const Vec3 OUTSIDE_TARGET = {7.28, 5.6, 1.2};

void view_outside_reset();
// Turns the heading (positive: the view turns right) and raises the elevation
// (clamped) by the given angles in radians.
void view_outside_turn(double heading, double elevation);
Vec3 view_outside_eye();
// Bit (1 << (s - 1)) set for every surface s the outside view leaves out: the
// walls whose outer face is turned to the eye (two, or one when the eye lies
// straight in front of a wall) and the ceiling, which the eye looks down on.
unsigned view_outside_hidden_surfaces(Vec3 eye);
