"""Models of the net and outside views for checking screenshots: where each
lamp lies in the net (the stream frame's layout fitted to the window) and
where a room point appears from the outside view's orbit."""

import math

import harness
import stream_support

NET_COLUMNS, NET_ROWS = 368, 112
# The outside view's camera: the eye circles OUTSIDE_TARGET at OUTSIDE_DISTANCE,
# heading 0 looking towards +y, positive headings turning right.
OUTSIDE_TARGET = (7.28, 5.6, 1.2)
OUTSIDE_DISTANCE = 26.0
OUTSIDE_FOV = 40.0
OUTSIDE_HEADING = 45.0
OUTSIDE_ELEVATION = 35.0
SIZES = stream_support.SIZES
GUIDE = (255, 140, 0)


def net_fit(width, height):
    """(scale, left, top): lamps of `scale` pixels, the net centred."""
    scale = min(width / NET_COLUMNS, height / NET_ROWS)
    return scale, (width - NET_COLUMNS * scale) / 2, (height - NET_ROWS * scale) / 2


def net_pixel(width, height, surface, x, y):
    """The window pixel at the centre of lamp (surface, x, y) in the net."""
    scale, left, top = net_fit(width, height)
    row, column = stream_support.frame_source(surface, x, y)
    return int(left + (column + 0.5) * scale), int(top + (row + 0.5) * scale)


def checked_lamps():
    """Every surface's four corners, the corners of both ceiling and floor
    halves, and lamps inside (away from the name at the centre)."""
    lamps = []
    for s, (w, h) in SIZES.items():
        rows = [0, h - 1] + ([39, 40] if h == 80 else [])
        lamps += [(s, x, y) for x in (0, w - 1) for y in rows]
        lamps += [(s, w // 5, h // 4), (s, 4 * w // 5, h // 3), (s, w // 3, 3 * h // 4), (s, w - 2, 1)]
    return lamps


def check_net(shot, shade_of, lamps=None):
    """Mismatches [(lamp, pixel, want, got)] of the net view against shade_of."""
    bad = []
    for lamp in lamps or checked_lamps():
        px, py = net_pixel(shot.width, shot.height, *lamp)
        want, got = shade_of(*lamp), shot.pixel(px, py)
        if any(abs(g - want) > 1 for g in got):
            bad.append((lamp, (px, py), want, got))
    return bad


def is_guide(rgb, grey=None):
    """True for the guides' orange, opaque or blended over a grey."""
    r, g, b = rgb
    return r > b + 60 and r > g + 30


def outside_eye(heading=OUTSIDE_HEADING, elevation=OUTSIDE_ELEVATION):
    h, e = math.radians(heading), math.radians(elevation)
    across = OUTSIDE_DISTANCE * math.cos(e)
    tx, ty, tz = OUTSIDE_TARGET
    return (tx - across * math.sin(h), ty - across * math.cos(h), tz + OUTSIDE_DISTANCE * math.sin(e))


def outside_project(width, height, eye, point):
    """Window pixel coordinates (x right, y down, not rounded) of a room point,
    as gluPerspective and gluLookAt at OUTSIDE_TARGET with up +z place it."""
    f = harness._normalize(tuple(OUTSIDE_TARGET[i] - eye[i] for i in range(3)))
    side = harness._normalize(harness._cross(f, (0.0, 0.0, 1.0)))
    up = harness._cross(side, f)
    d = tuple(point[i] - eye[i] for i in range(3))
    depth = sum(d[i] * f[i] for i in range(3))
    focal = 1.0 / math.tan(math.radians(OUTSIDE_FOV) / 2)
    nx = focal * height / width * sum(d[i] * side[i] for i in range(3)) / depth
    ny = focal * sum(d[i] * up[i] for i in range(3)) / depth
    return (nx + 1) / 2 * width, (1 - ny) / 2 * height


def lamp_point(surface, c, r):
    """The room point at surface column edge c and row edge r (fractions allowed)."""
    p = harness.PITCH
    if surface == 1:
        return (p * c, harness.ROOM_Y, harness.ROOM_Z - p * r)
    if surface == 2:
        return (harness.ROOM_X, harness.ROOM_Y - p * c, harness.ROOM_Z - p * r)
    if surface == 3:
        return (harness.ROOM_X - p * c, 0.0, harness.ROOM_Z - p * r)
    if surface == 4:
        return (0.0, p * c, harness.ROOM_Z - p * r)
    return (p * c, harness.ROOM_Y - p * r, harness.ROOM_Z if surface == 5 else 0.0)


def check_outside(shot, shade_of, surfaces, heading=OUTSIDE_HEADING, step=3, least=3.5):
    """Compares the centres of every `step`-th lamp of `surfaces` with
    shade_of, where the lamp shows at least `least` pixels across both ways.
    Returns (checked, mismatches)."""
    eye = outside_eye(heading)
    w, h = shot.width, shot.height
    at = lambda s, c, r: outside_project(w, h, eye, lamp_point(s, c, r))
    checked, bad = 0, []
    for s in surfaces:
        columns, rows = SIZES[s]
        for r in range(0, rows, step):
            for c in range(0, columns, step):
                corners = [at(s, c + dc, r + dr) for dc in (0, 1) for dr in (0, 1)]
                across = min(math.dist(corners[0], corners[2]), math.dist(corners[1], corners[3]))
                down = min(math.dist(corners[0], corners[1]), math.dist(corners[2], corners[3]))
                if min(across, down) < least:
                    continue
                x, y = at(s, c + 0.5, r + 0.5)
                if not (0 <= x < w and 0 <= y < h):
                    continue
                want, got = shade_of(s, c, r), shot.pixel(int(x), int(y))
                checked += 1
                if any(abs(g - want) > 1 for g in got):
                    bad.append(((s, c, r), (int(x), int(y)), want, got))
    return checked, bad
