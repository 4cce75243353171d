"""A model of the camera's waypoint flight, written from the description of
the blend and the camera limits, for checking the poses the program reports;
and a reader of the program's "(x, y, z)" replies."""

import math
import re

PITCH_LIMIT = 0.35 * math.pi
LIMITS = ((0.2, 14.36), (0.2, 11.0), (0.2, 4.28))

# Weights of the four neighbours W0..W3 for 1, u, u^2, u^3.
WEIGHTS = (
    (0.0, 1.0, 0.0, 0.0),
    (-1.0 / 3.0, -0.5, 1.0, -1.0 / 6.0),
    (0.5, -1.0, 0.5, 0.0),
    (-1.0 / 6.0, 0.5, -0.5, 1.0 / 6.0),
)

_NUMBER = r"(-?\d+\.\d+)"
_TRIPLE = re.compile(r"\(%s, %s, %s\)" % (_NUMBER, _NUMBER, _NUMBER))


def triples(line):
    """Every "(x, y, z)" of a reply line, as tuples of floats."""
    return [tuple(map(float, m)) for m in _TRIPLE.findall(line)]


def loop_position(now, reference, speed, n):
    a = (now - reference) * speed
    q = a / n
    t = math.trunc(q)
    return n * (q - t) if a >= 0 else n * (q - t + 1)


def _rotate(v, k, a):
    """v turned about unit axis k by a (Rodrigues, with v x k)."""
    c, s = math.cos(a), math.sin(a)
    cross = (v[1] * k[2] - v[2] * k[1], v[2] * k[0] - v[0] * k[2], v[0] * k[1] - v[1] * k[0])
    dot = sum(v[i] * k[i] for i in range(3))
    return tuple(v[i] * c + cross[i] * s + k[i] * dot * (1 - c) for i in range(3))


def _unit(v):
    n = math.sqrt(sum(c * c for c in v))
    return (0.0, 0.0, 1.0) if n == 0 else tuple(c / n for c in v)


def constrain(pos, front):
    pos = tuple(min(max(pos[i], LIMITS[i][0]), LIMITS[i][1]) for i in range(3))
    f = _unit(front)
    h = _unit((f[0], f[1], 0.0))
    s = _rotate(h, (0.0, 0.0, 1.0), -math.pi / 2)
    e = math.acos(max(-1.0, min(1.0, sum(f[i] * h[i] for i in range(3)))))
    if e > PITCH_LIMIT:
        f = _rotate(h, s, PITCH_LIMIT if f[2] > 0 else -PITCH_LIMIT)
    return pos, f


def flight_pose(waypoints, now, reference, speed):
    """The constrained pose at clock time now; waypoints are (pos, front) pairs."""
    n = len(waypoints)
    if n == 1:
        return constrain(*waypoints[0])
    tau = loop_position(now, reference, speed, n)
    i = int(tau) % n
    u = tau - int(tau)
    quad = [waypoints[(i + d) % n] for d in (-1, 0, 1, 2)]
    powers = (1.0, u, u * u, u * u * u)
    w = [sum(powers[p] * WEIGHTS[p][k] for p in range(4)) for k in range(4)]
    pos = tuple(sum(w[k] * quad[k][0][c] for k in range(4)) for c in range(3))
    front = tuple(sum(w[k] * quad[k][1][c] for k in range(4)) for c in range(3))
    return constrain(pos, front)


def matching_delay(waypoints, reference, speed, start, pos, front, max_ms=50, tol=2e-6):
    """The delay in whole milliseconds (the program clock's step) after start at
    which the model gives the reported pose (printed with six decimals), or
    None: the program flies the camera a moment after the script set the clock."""
    for ms in range(max_ms + 1):
        p, f = flight_pose(waypoints, ms * 0.001 + start, reference, speed)
        if all(abs(p[i] - pos[i]) <= tol for i in range(3)) and all(abs(f[i] - front[i]) <= tol for i in range(3)):
            return ms
    return None
