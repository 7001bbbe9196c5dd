#!/usr/bin/env python3
"""Writes the character rigs and their SVG parts into assets/skins from a table of themes.

Run from the repository root:  python3 tools/skins/make_skins.py
Sprites use 100 SVG units a metre. Characters face left (-x): the game mirrors them to face right.
"""
import json
import math
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets")
OL = "#2a1f3d"  # outline colour
OW = 3.2        # outline width, SVG units (centimetres)


def fmt(v):
    return ("%.2f" % v).rstrip("0").rstrip(".")


def svg(view, body):
    x, y, w, h = view
    return ('<svg xmlns="http://www.w3.org/2000/svg" viewBox="%s %s %s %s" width="%s" height="%s">\n%s\n</svg>\n'
            % (fmt(x), fmt(y), fmt(w), fmt(h), fmt(w), fmt(h), body))


def circle(cx, cy, r, fill, stroke=OL, sw=OW, extra=""):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, fmt(sw)) if stroke else ""
    return '<circle cx="%s" cy="%s" r="%s" fill="%s"%s%s/>' % (fmt(cx), fmt(cy), fmt(r), fill, s, extra)


def ellipse(cx, cy, rx, ry, fill, stroke=OL, sw=OW, extra=""):
    s = ' stroke="%s" stroke-width="%s"' % (stroke, fmt(sw)) if stroke else ""
    return '<ellipse cx="%s" cy="%s" rx="%s" ry="%s" fill="%s"%s%s/>' % (fmt(cx), fmt(cy), fmt(rx), fmt(ry), fill, s, extra)


def path(d, fill, stroke=OL, sw=OW, extra=""):
    s = ' stroke="%s" stroke-width="%s" stroke-linejoin="round" stroke-linecap="round"' % (stroke, fmt(sw)) if stroke else ""
    return '<path d="%s" fill="%s"%s%s/>' % (d, fill, s, extra)


def line(x1, y1, x2, y2, color, w, cap="round"):
    return ('<line x1="%s" y1="%s" x2="%s" y2="%s" stroke="%s" stroke-width="%s" stroke-linecap="%s"/>'
            % (fmt(x1), fmt(y1), fmt(x2), fmt(y2), color, fmt(w), cap))


def poly(points, fill, stroke=OL, sw=OW, extra=""):
    d = "M " + " L ".join("%s %s" % (fmt(x), fmt(y)) for x, y in points) + " Z"
    return path(d, fill, stroke, sw, extra)


def star_points(cx, cy, r1, r2, n, rot=-90):
    pts = []
    for i in range(n * 2):
        r = r1 if i % 2 == 0 else r2
        a = math.radians(rot + i * 180.0 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


# ---------------------------------------------------------------- layout (metres, y up)
# Bone origins: body at (0, -0.05); neck 0.15 above it; shoulders and hips on the body.
BODY_Y = -0.05
NECK = (0, 0.15)
SHOULDER = (0.145, 0.13)
HIP = (0.085, -0.12)
HEAD_VIEW = (-36, -78, 72, 92)  # head space: neck at (0, 0), head centre at (0, -22)
BODY_VIEW = (-26, -26, 52, 52)  # body space: the body bone at (0, 0)
ARM_VIEW = (-10, -8, 20, 46)    # shoulder at (0, 0), hand at (0, 29)
LEG_VIEW = (-14, -6, 26, 50)    # hip at (0, 0), sole at y = 38
HEAD_C = -22
HEAD_R = 21

# ---------------------------------------------------------------- parts


def head_shape(p):
    """The bare head (skin or helmet shell)."""
    c = p["skin"]
    sh = p["skinShade"]
    if p["head"] == "round":
        out = [circle(-19.5, HEAD_C + 2, 4.5, c) if p.get("ears", True) else "",
               circle(19.5, HEAD_C + 2, 4.5, c) if p.get("ears", True) else "",
               circle(0, HEAD_C, HEAD_R, c),
               path("M -16 %s Q 0 %s 16 %s Q 0 %s -16 %s Z" % (fmt(HEAD_C + 12), fmt(HEAD_C + 26), fmt(HEAD_C + 12),
                                                             fmt(HEAD_C + 19), fmt(HEAD_C + 12)), sh, None),
               ellipse(-8, HEAD_C - 11, 6, 3.5, "#ffffff", None, extra=' fill-opacity="0.35"')]
    elif p["head"] == "robot_round":
        out = [path("M -20 -36 Q -20 -44 -12 -44 L 12 -44 Q 20 -44 20 -36 L 20 -9 Q 20 -2 12 -2 L -12 -2 Q -20 -2 -20 -9 Z", c),
               path("M -15 -38 L 15 -38 Q 16 -38 16 -36 L 16 -12 Q 16 -8 12 -8 L -12 -8 Q -16 -8 -16 -12 L -16 -36 Q -16 -38 -15 -38 Z",
                    p["screen"], OL, 2.2),
               circle(-21, -22, 4, sh), circle(21, -22, 4, sh)]
    elif p["head"] == "robot_square":
        out = [poly([(-22, -44), (22, -44), (24, -14), (14, -1), (-14, -1), (-24, -14)], c),
               poly([(-17, -36), (17, -36), (18, -18), (-18, -18)], p["screen"], OL, 2.2),
               poly([(-22, -44), (-28, -58), (-13, -44)], sh), poly([(22, -44), (28, -58), (13, -44)], sh)]
    else:  # square jaw
        jaw = [(-19, -41), (19, -41), (21, -20), (14, -3), (-14, -3), (-21, -20)]
        out = [circle(-20.5, HEAD_C + 1, 4.2, c) if p.get("ears", True) else "",
               circle(20.5, HEAD_C + 1, 4.2, c) if p.get("ears", True) else "",
               path("M -16 -43 Q 0 -45 16 -43 Q 21 -42 21 -36 L 22 -20 L 14 -2 L -14 -2 L -22 -20 L -21 -36 Q -21 -42 -16 -43 Z", c),
               path("M -18 -12 L -14 -4 L 14 -4 L 18 -12 Q 0 -6 -18 -12 Z", sh, None)]
        del jaw
    if p.get("stitches"):
        out.append(line(6, -40, 14, -28, OL, 1.8))
        for i in range(4):
            t = i / 3.0
            x, y = 6 + 8 * t, -40 + 12 * t
            out.append(line(x - 2.5, y + 1.8, x + 2.5, y - 1.8, OL, 1.6))
    if p.get("stubble"):
        for x, y in [(-12, -8), (-7, -6), (-2, -6), (3, -7), (8, -8), (-9, -10), (0, -9), (6, -10)]:
            out.append(circle(x, y, 0.9, p["skinShade2"], None))
    return "\n".join(o for o in out if o)


# Eyes sit left of centre: the character faces left.
EYE_L, EYE_R, EYE_Y = -9.5, 4.5, -25


def eyes(p, mood):
    """mood: open, closed, scared, angry."""
    kind = p["eyes"]
    out = []
    if kind == "robot_good":
        if mood == "closed":
            out += [path("M %s %s Q %s %s %s %s" % (x - 4, EYE_Y, x, EYE_Y - 4, x + 4, EYE_Y), "none", "#7ff3ff", 2.8) for x in (EYE_L, EYE_R)]
        else:
            r = 5.5 if mood == "scared" else 4.5
            for x in (EYE_L, EYE_R):
                out += [circle(x, EYE_Y, r, "#7ff3ff", None), circle(x - 1.3, EYE_Y - 1.4, 1.6, "#ffffff", None)]
        return "\n".join(out)
    if kind == "robot_bad":
        y = -28
        if mood == "closed":
            out.append(line(-14, y, 12, y, "#ff3b3b", 2.5))
        else:
            h = 4.5 if mood == "scared" else 3.2
            out.append(poly([(-15, y - h), (-2, y + h * 0.6), (-15, y + h)], "#ff3b3b", None))
            out.append(poly([(11, y - h), (-1, y + h * 0.6), (11, y + h)], "#ff3b3b", None))
            out.append(circle(-11, y, 1.2, "#ffd0d0", None))
            out.append(circle(7, y, 1.2, "#ffd0d0", None))
        return "\n".join(out)
    if kind == "alien_bad":
        # Big black almonds, high at the outer corners: a glare.
        for x, out_dir in ((EYE_L - 1, -1), (EYE_R + 1, 1)):
            if mood == "closed":
                out.append(line(x - 5, EYE_Y + 1 - 2 * out_dir, x + 5, EYE_Y + 1 + 2 * out_dir, OL, 2.6))
                continue
            s = 1.25 if mood == "scared" else 1.0
            ox, oy = x + 6.5 * s * out_dir, EYE_Y - 4.5 * s
            ix, iy = x - 5.5 * s * out_dir, EYE_Y + 2.5 * s
            out.append(path("M %s %s Q %s %s %s %s Q %s %s %s %s Z" % (fmt(ox), fmt(oy), fmt(x), fmt(EYE_Y - 4.5 * s), fmt(ix), fmt(iy),
                                                                       fmt(x + 1.5 * out_dir), fmt(EYE_Y + 7 * s), fmt(ox), fmt(oy)), "#101018", OL, 1.6))
            out.append(circle(x + 1.5 * out_dir, EYE_Y - 1, 1.4, "#c8ff7a", None))
        return "\n".join(out)
    good = kind == "good"
    if mood == "closed":
        for x in (EYE_L, EYE_R):
            if good:
                out.append(path("M %s %s Q %s %s %s %s" % (fmt(x - 4.5), fmt(EYE_Y + 1), fmt(x), fmt(EYE_Y - 4), fmt(x + 4.5), fmt(EYE_Y + 1)),
                                "none", OL, 2.6))
            else:
                out.append(line(x - 4.5, EYE_Y + 1, x + 4.5, EYE_Y + 1, OL, 2.6))
    else:
        big = mood == "scared"
        rx, ry = (5.4, 6.6) if big else ((4.6, 5.6) if good else (4.8, 4.2))
        pr = 1.8 if big else (3.1 if good else 2.4)
        for x in (EYE_L, EYE_R):
            out.append(ellipse(x, EYE_Y, rx, ry, "#ffffff", OL, 2.2))
            px = x - (0.4 if big else 1.3)
            out.append(circle(px, EYE_Y + (0 if big else 0.6), pr, p.get("iris", "#2a1f3d"), None))
            if good or big:
                out.append(circle(px - 1.1, EYE_Y - 1.2, 1.1, "#ffffff", None))
    # Brows: soft arches for the good side, a hard V for the bad side.
    if good:
        if mood == "scared":
            out += [path("M %s %s Q %s %s %s %s" % (fmt(EYE_L - 4), fmt(EYE_Y - 8), fmt(EYE_L), fmt(EYE_Y - 12), fmt(EYE_L + 4), fmt(EYE_Y - 10)), "none", p["brow"], 2.4),
                    path("M %s %s Q %s %s %s %s" % (fmt(EYE_R - 4), fmt(EYE_Y - 10), fmt(EYE_R), fmt(EYE_Y - 12), fmt(EYE_R + 4), fmt(EYE_Y - 8)), "none", p["brow"], 2.4)]
        elif p.get("brow"):
            out += [path("M %s %s Q %s %s %s %s" % (fmt(x - 3.5), fmt(EYE_Y - 8.5), fmt(x), fmt(EYE_Y - 11), fmt(x + 3.5), fmt(EYE_Y - 8.5)), "none", p["brow"], 2.2)
                    for x in (EYE_L, EYE_R)]
    else:
        lift = 2.5 if mood == "scared" else 0
        brow = p.get("brow", OL)
        out.append(poly([(EYE_L - 6.5, EYE_Y - 10 - lift), (EYE_L + 5, EYE_Y - 4.5 - lift * 0.3), (EYE_L + 4.5, EYE_Y - 7.5 - lift * 0.3),
                         (EYE_L - 6, EYE_Y - 12.5 - lift)], brow, OL, 1.4))
        out.append(poly([(EYE_R + 6.5, EYE_Y - 10 - lift), (EYE_R - 5, EYE_Y - 4.5 - lift * 0.3), (EYE_R - 4.5, EYE_Y - 7.5 - lift * 0.3),
                         (EYE_R + 6, EYE_Y - 12.5 - lift)], brow, OL, 1.4))
    return "\n".join(out)


MOUTH_X, MOUTH_Y = -3, -11


def mouth(p, mood):
    """mood: smile, open (scream or shout), fight."""
    x, y = MOUTH_X, MOUTH_Y
    kind = p["mouth"]
    if kind == "robot_good":
        if mood == "open":
            return ellipse(x, y - 0.5, 4, 3.2, "#7ff3ff", None)
        return path("M %s %s Q %s %s %s %s" % (fmt(x - 6), fmt(y - 2.5), fmt(x), fmt(y + 3.5), fmt(x + 6), fmt(y - 2.5)), "none", "#7ff3ff", 2.6)
    if kind == "robot_bad":
        y = -10
        bars = [line(x + i * 3.2, y - 3, x + i * 3.2, y + 3, "#1a1d26", 1.8) for i in range(-2, 3)]
        box = path("M %s %s L %s %s L %s %s L %s %s Z" % (fmt(x - 9), fmt(y - 4), fmt(x + 9), fmt(y - 4), fmt(x + 7), fmt(y + 4), fmt(x - 7), fmt(y + 4)),
                   "#ff3b3b" if mood != "smile" else "#8a8f9e", OL, 1.8)
        return "\n".join([box] + bars)
    good = kind == "good"
    if mood == "open":
        if good:
            return "\n".join([ellipse(x, y, 4.2, 5, "#7a2335", OL, 2.4), ellipse(x, y + 2.5, 2.6, 1.8, "#ff7b8a", None)])
        # A shouting mouth with teeth.
        return "\n".join([path("M %s %s L %s %s L %s %s L %s %s Z" % (fmt(x - 7), fmt(y - 4), fmt(x + 7), fmt(y - 5), fmt(x + 5), fmt(y + 4), fmt(x - 5), fmt(y + 4)),
                               "#5a1322", OL, 2.4),
                          poly([(x - 6, y - 4), (x + 6.5, y - 4.8), (x + 6, y - 2.5), (x - 5.5, y - 1.8)], "#ffffff", None)])
    if mood == "fight":
        if good:
            return "\n".join([path("M %s %s Q %s %s %s %s Z" % (fmt(x - 6.5), fmt(y - 3), fmt(x), fmt(y + 6), fmt(x + 6.5), fmt(y - 3)), "#7a2335", OL, 2.4),
                              line(x - 5.5, y - 2.6, x + 5.5, y - 2.6, "#ffffff", 1.8, "butt")])
        return "\n".join([path("M %s %s L %s %s L %s %s L %s %s Z" % (fmt(x - 7), fmt(y - 2), fmt(x + 7), fmt(y - 2), fmt(x + 6), fmt(y + 3), fmt(x - 6), fmt(y + 3)), "#ffffff", OL, 2.2),
                          line(x, y - 2, x, y + 3, OL, 1.2), line(x - 3.5, y - 2, x - 3.5, y + 3, OL, 1.2), line(x + 3.5, y - 2, x + 3.5, y + 3, OL, 1.2)])
    if good:
        return "\n".join([path("M %s %s Q %s %s %s %s Z" % (fmt(x - 7), fmt(y - 3), fmt(x), fmt(y + 6.5), fmt(x + 7), fmt(y - 3)), "#7a2335", OL, 2.4),
                          path("M %s %s Q %s %s %s %s Z" % (fmt(x - 3.5), fmt(y + 2.2), fmt(x), fmt(y + 0.2), fmt(x + 3.5), fmt(y + 2.2)), "#ff7b8a", None)])
    # A frown, lower at the corners.
    return path("M %s %s Q %s %s %s %s" % (fmt(x - 6.5), fmt(y + 3), fmt(x), fmt(y - 3.5), fmt(x + 6.5), fmt(y + 3)), "none", OL, 2.8)


def cheeks(p):
    if p["eyes"] != "good" or not p.get("cheeks", True):
        return ""
    return "\n".join([ellipse(EYE_L - 4, -15, 3.4, 2.2, "#ff8a8a", None, extra=' fill-opacity="0.55"'),
                      ellipse(EYE_R + 5, -15, 3.4, 2.2, "#ff8a8a", None, extra=' fill-opacity="0.55"')])


# ------------------------------------------------ hats, hair, masks (head space)

def hat(p):
    k = p.get("hat")
    c1, c2 = p.get("hat1", "#ffffff"), p.get("hat2", "#888888")
    if k == "tuft":  # soft round hair with a curl
        return "\n".join([path("M -21 -24 Q -23 -46 -2 -47 Q 20 -47 22 -26 Q 14 -36 4 -35 Q -6 -38 -12 -32 Q -17 -30 -21 -24 Z", c1),
                          path("M -2 -46 Q 2 -55 9 -52 Q 4 -50 4 -45", c1, OL, 2.6),
                          path("M -12 -42 Q -4 -45 4 -43", "none", "#ffffff", 2, extra=' stroke-opacity="0.35"')])
    if k == "beanie":
        return "\n".join([path("M -22 -28 Q -22 -50 0 -51 Q 22 -50 22 -28 Z", c1),
                          path("M -24 -33 L 24 -33 L 24 -25 L -24 -25 Z", c2),
                          line(-18, -42, 18, -42, c2, 2.5, "butt")])
    if k == "headband":
        return "\n".join([path("M -21 -32 Q 0 -38 21 -32 L 21 -25 Q 0 -31 -21 -25 Z", c1),
                          circle(0, -31, 3.4, c2, OL, 2),
                          path("M -20 -46 Q -6 -52 10 -48 Q 20 -44 21 -34 Q 10 -42 0 -40 Q -12 -40 -20 -33 Z", p.get("hair", "#3a2a20"))])
    if k == "ninja_hood":
        return "\n".join([path("M -24 -20 Q -25 -50 0 -50 Q 25 -50 24 -20 L 24 -2 L -24 -2 Z"
                               " M -17 -33 L 13 -33 Q 17 -33 16 -27 L 14 -20 L -15 -20 L -18 -27 Q -19 -33 -17 -33 Z",
                               c1, OL, OW, extra=' fill-rule="evenodd"'),
                          path("M -24 -38 Q 0 -44 24 -38 L 24 -34 Q 0 -40 -24 -34 Z", c2, OL, 2),
                          poly([(-6, -50), (0, -60), (6, -50)], c1)])
    if k == "sailor":
        return "\n".join([path("M -20 -36 Q -20 -48 0 -48 Q 20 -48 20 -36 Z", "#ffffff"),
                          path("M -23 -38 L 23 -38 Q 24 -33 20 -32 L -20 -32 Q -24 -33 -23 -38 Z", c2),
                          path("M -17 -30 Q -12 -33 -6 -30", "none", p.get("hair", "#ffd04a"), 3),
                          path("M 8 -30 Q 13 -34 18 -30", "none", p.get("hair", "#ffd04a"), 3)])
    if k == "tricorn":
        return "\n".join([path("M -33 -34 Q -20 -30 0 -33 Q 20 -30 33 -34 Q 28 -44 18 -45 Q 12 -62 0 -62 Q -12 -62 -18 -45 Q -28 -44 -33 -34 Z", c1),
                          path("M -30 -36 Q 0 -30 30 -36", "none", "#e8c04a", 2.4),
                          circle(0, -49, 5, "#ffffff", OL, 1.8),
                          circle(-1.8, -49.5, 1.3, OL, None), circle(1.8, -49.5, 1.3, OL, None),
                          line(-6, -41, 6, -45, "#ffffff", 2), line(-6, -45, 6, -41, "#ffffff", 2)])
    if k == "helmet_round":
        return "\n".join([path("M -24 -14 Q -26 -50 0 -50 Q 26 -50 24 -14 L 18 -14 Q 19 -40 0 -40 Q -19 -40 -18 -14 Z", c1),
                          path("M -3 -49 Q 0 -66 16 -70 Q 12 -58 20 -52 Q 10 -52 3 -48 Z", c2),
                          path("M -18 -44 Q -10 -48 -4 -47", "none", "#ffffff", 2.4)])
    if k == "helmet_horned":
        # A closed helm: only the eye slit shows what is inside.
        return "\n".join([path("M -25 -2 L -25 -38 Q -24 -50 0 -51 Q 24 -50 25 -38 L 25 -2 Z"
                               " M -20 -32 L 18 -32 L 16 -22 L -18 -22 Z", c1, OL, OW, extra=' fill-rule="evenodd"'),
                          line(-1, -22, -1, -4, OL, 2.2),
                          circle(-14, -12, 1.6, "#5a5668", None), circle(12, -12, 1.6, "#5a5668", None),
                          path("M -22 -42 Q -34 -48 -32 -64 Q -26 -52 -16 -48 Z", c2),
                          path("M 22 -42 Q 34 -48 32 -64 Q 26 -52 16 -48 Z", c2)])
    if k == "cowboy":
        return "\n".join([path("M -34 -33 Q -30 -27 -20 -29 L 20 -29 Q 30 -27 34 -33 Q 30 -36 24 -36 L -24 -36 Q -30 -36 -34 -33 Z", c1),
                          path("M -17 -35 Q -19 -56 -8 -55 Q 0 -50 8 -55 Q 19 -56 17 -35 Z", c1),
                          path("M -17.5 -40 L 17.5 -40 L 17 -35.5 L -17 -35.5 Z", c2, OL, 2)])
    if k == "bubble":
        return "\n".join([circle(0, -24, 28, "#bfe8ff", OL, 3, extra=' fill-opacity="0.28"'),
                          path("M -19 -38 Q -12 -48 0 -49", "none", "#ffffff", 3.4, extra=' stroke-opacity="0.85"'),
                          circle(15, -40, 2.4, "#ffffff", None, extra=' fill-opacity="0.8"'),
                          path("M -20 -1 L 20 -1 L 18 5 L -18 5 Z", c2)])
    if k == "antennae":
        return "\n".join([path("M -9 -42 Q -14 -54 -22 -60", "none", OL, 6), path("M -9 -42 Q -14 -54 -22 -60", "none", c1, 3),
                          path("M 9 -42 Q 14 -54 22 -60", "none", OL, 6), path("M 9 -42 Q 14 -54 22 -60", "none", c1, 3),
                          poly(star_points(-22, -61, 5.5, 2.5, 4), c2, OL, 1.8), poly(star_points(22, -61, 5.5, 2.5, 4), c2, OL, 1.8)])
    if k == "antenna_ball":
        return "\n".join([line(0, -44, 0, -56, OL, 5.6), line(0, -44, 0, -56, c2, 2.4), circle(0, -58, 4.6, c1, OL, 2.4),
                          circle(-1.4, -59.5, 1.4, "#ffffff", None)])
    if k == "pumpkin":
        return "\n".join([path("M -24 -30 Q -26 -52 -12 -50 Q 0 -56 12 -50 Q 26 -52 24 -30 Q 0 -36 -24 -30 Z", c1),
                          path("M -6 -51 Q -8 -40 -5 -33", "none", c2, 2), path("M 6 -51 Q 8 -40 5 -33", "none", c2, 2),
                          path("M -1 -52 Q -3 -60 3 -64 Q 6 -58 2 -52 Z", "#4aa84a"),
                          path("M 2 -58 Q 10 -62 14 -56 Q 8 -54 3 -56 Z", "#7ad35a", OL, 2)])
    if k == "zombie_hair":
        return "\n".join([poly([(-22, -30), (-24, -44), (-17, -40), (-14, -52), (-7, -44), (0, -56), (5, -45), (12, -52), (14, -42), (22, -46), (21, -32),
                                (14, -38), (4, -37), (-6, -40), (-14, -36)], c1)])
    if k == "spiky":
        return poly([(-22, -28), (-28, -40), (-19, -41), (-21, -54), (-10, -47), (-4, -60), (3, -48), (12, -58), (14, -45), (24, -48), (21, -35), (25, -28),
                     (14, -36), (2, -38), (-10, -36)], c1)
    return ""


def mask(p):
    """Drawn over the head, under the eyes."""
    k = p.get("mask")
    if k == "robber":
        return path("M -24 -30 Q -10 -34 0 -31 Q 10 -34 24 -30 L 24 -20 Q 10 -23 2 -19 Q -1 -17 -4 -19 Q -12 -23 -24 -20 Z", "#15151c")
    return ""


def face_front(p):
    """Drawn over the mouth: beards, bandanas, eyepatches."""
    k = p.get("front")
    if k == "eyepatch":
        return "\n".join([line(-22, -36, 14, -20, OL, 2), ellipse(EYE_R, EYE_Y, 6, 5.5, "#15151c", OL, 2)])
    if k == "beard":
        return path("M -22 -20 Q -20 -4 -12 2 L -6 12 L -2 4 L 2 12 L 6 3 L 12 4 Q 20 -4 22 -20 Q 14 -13 6 -15 Q 0 -17 -4 -15 Q -12 -13 -22 -20 Z"
                    " M -9 -10 Q -3 -14 3 -10 Q -3 -6 -9 -10 Z", p.get("beardColor", "#1a1420"), OL, OW, extra=' fill-rule="evenodd"')
    if k == "bandana":
        return "\n".join([path("M -22 -19 Q 0 -23 22 -19 Q 16 -4 -2 4 Q -18 -4 -22 -19 Z", p.get("bandana", "#d8323a")),
                          circle(-6, -12, 1.3, "#ffffff", None), circle(4, -9, 1.3, "#ffffff", None), circle(-2, -3, 1.3, "#ffffff", None)])
    if k == "moustache":
        return path("M -12 -13 Q -8 -18 -3 -15 Q 2 -18 6 -13 Q 2 -14 -3 -12 Q -8 -14 -12 -13 Z", p.get("hair", "#6a3a1a"), OL, 1.8)
    return ""


# ------------------------------------------------ body, back, limbs

def torso(p):
    sh, sh2 = p["shirt"], p["shirtShade"]
    if p["side"] == "good":
        shape = "M -13 -18 Q 0 -21 13 -18 Q 18 -16 18 -8 L 18 12 Q 18 18 12 18 L -12 18 Q -18 18 -18 12 L -18 -8 Q -18 -16 -13 -18 Z"
    else:
        shape = "M -19 -19 L 19 -19 Q 22 -18 21 -13 L 16 14 Q 15 18 11 18 L -11 18 Q -15 18 -16 14 L -21 -13 Q -22 -18 -19 -19 Z"
    out = [path(shape, sh), path("M -16 9 L 16 9 L 15 16 Q 14 17 11 17 L -11 17 Q -14 17 -15 16 Z", sh2, None)]
    deco = p.get("deco", [])
    if "stripes" in deco:
        for y in (-10, -3, 4):
            out.append(path("M -18 %s L 18 %s" % (y, y), "none", p.get("stripe", "#ffffff"), 3.2))
    if "belt" in deco:
        out += [path("M -17.5 6 L 17.5 6 L 17.2 11 L -17.2 11 Z", p.get("belt", "#3a2a20"), OL, 2), path("M -4 5 L 3 5 L 3 12 L -4 12 Z", p.get("buckle", "#ffd04a"), OL, 1.6)]
    if "sash" in deco:
        out.append(path("M -17 4 L 17 4 L 17 10 L -17 10 Z", p.get("belt", "#3a6ad0"), OL, 2))
        out.append(path("M -8 9 L -12 18 M -6 9 L -4 18", "none", p.get("belt", "#3a6ad0"), 3))
    if "neckerchief" in deco:
        out.append(poly([(-12, -18), (12, -18), (0, -4)], p.get("scarf", "#e8323a"), OL, 2))
    if "vest" in deco:
        out += [path("M -17 -14 L -8 -18 L -3 4 L -17 4 Z", p.get("vest", "#c07a3a"), OL, 2), path("M 17 -14 L 8 -18 L 3 4 L 17 4 Z", p.get("vest", "#c07a3a"), OL, 2)]
    if "star" in deco:
        out.append(poly(star_points(-8, -6, 5.5, 2.4, 5), "#ffd84a", OL, 1.6))
    if "buttons" in deco:
        out += [circle(0, y, 1.6, p.get("button", "#ffd04a"), OL, 1.2) for y in (-11, -4, 3)]
    if "coat" in deco:
        out += [path("M 0 -19 L -6 -10 L -3 17", "none", OL, 2), path("M -6 -19 L -11 -9 L -3 -5", p.get("lapel", "#5a1320"), OL, 1.8)]
    if "chest_light" in deco:
        out += [path("M -9 -12 L 9 -12 L 9 1 L -9 1 Z", "#2b3a55", OL, 2), circle(-3, -5.5, 3.2, p.get("light", "#7ff3ff"), None), circle(4, -8, 1.5, "#ffd84a", None),
                circle(4, -3, 1.5, "#ff6a6a", None)]
    if "tabard" in deco:
        out.append(path("M -11 -18 L 11 -18 L 12 17 L 0 21 L -12 17 Z", p.get("tabard", "#3d8bff"), OL, 2.2))
        if p.get("emblem") == "cross":
            out += [path("M -2 -12 L 2 -12 L 2 -6 L 7 -6 L 7 -2 L 2 -2 L 2 8 L -2 8 L -2 -2 L -7 -2 L -7 -6 L -2 -6 Z", "#ffd84a", OL, 1.4)]
        else:
            out += [path("M -6 -12 L 6 -12 L 4 -3 L 0 4 L -4 -3 Z", "#b01c2a", OL, 1.4), circle(-2, -7, 1, OL, None), circle(2, -7, 1, OL, None)]
    if "torn" in deco:
        out.append(path("M -16 17 L -12 11 L -9 17 L -5 12 L -1 17 L 3 11 L 7 17 L 11 12 L 15 17", "none", OL, 2))
        out.append(path("M 6 -10 L 10 -6 L 7 -2", "none", OL, 1.8))
    if "suit" in deco:
        out += [path("M -18 -2 L 18 -2", "none", p.get("trim", "#ff8a3a"), 3), path("M -5 -15 L 6 -15 L 6 -7 L -5 -7 Z", "#7ff3ff", OL, 1.8),
                circle(-10, 4, 2, "#ff6a6a", OL, 1.2)]
    if "skull" in deco:
        out += [circle(-2, -7, 5, "#e8f0c8", OL, 1.6), circle(-4, -7.5, 1.3, OL, None), circle(0, -7.5, 1.3, OL, None)]
    if "collar" in deco:
        out.append(path("M -10 -19 L 0 -12 L 10 -19", p.get("collar", "#ffffff"), OL, 2))
    if "rivets" in deco:
        out += [circle(x, y, 1.3, p["shirtShade"], OL, 1) for x, y in ((-14, -14), (14, -14), (-13, 12), (13, 12))]
    if "spikes" in deco:
        out += [poly([(-22, -19), (-27, -25), (-17, -21)], "#c8ccd8", OL, 1.6), poly([(22, -19), (27, -25), (17, -21)], "#c8ccd8", OL, 1.6)]
    return "\n".join(out)


def back(p):
    """Behind the torso: capes, tails, backpacks."""
    k = p.get("back")
    if k == "tails":
        c = p.get("hat1", "#ffffff")
        return "\n".join([path("M 8 -38 Q 20 -36 30 -30 Q 26 -26 31 -20 Q 20 -26 8 -30 Z", c),
                          path("M 8 -36 Q 18 -30 24 -18 Q 19 -17 19 -11 Q 14 -22 8 -30 Z", c)])
    if k == "cape":
        c = p.get("cape", "#3a1020")
        return path("M -17 -20 L 17 -20 L 24 22 L 12 18 L 4 24 L -4 18 L -12 24 L -24 22 Z", c)
    if k == "backpack":
        return "\n".join([path("M -20 -16 Q -20 -22 -14 -22 L 14 -22 Q 20 -22 20 -16 L 20 12 Q 20 16 16 16 L -16 16 Q -20 16 -20 12 Z", "#d8dde8"),
                          circle(0, -18, 3, "#ff8a3a", OL, 1.6)])
    return ""


def arm(p, side):
    sleeve, skin = p["sleeve"], p.get("hand", p["skin"])
    bare = p.get("forearm", skin)
    out = [line(0, 0, 0, 25, OL, 10 + OW * 2), line(0, 9, 0, 25, bare, 8.6), line(0, 0, 0, 12, sleeve, 10)]
    if p.get("cuff"):
        out.append(line(-5, 12, 5, 12, p["cuff"], 3, "butt"))
    hy = 29
    if p["side"] == "good" and not p.get("mitts"):
        # An open hand: palm and thumb.
        out += [ellipse(-4.2, hy - 3, 2.6, 3.6, skin, OL, 2.4, extra=' transform="rotate(-30 -4.2 %s)"' % fmt(hy - 3)),
                circle(0, hy, 6.2, skin, OL, 2.6),
                path("M -2.5 %s L -2.5 %s M 0.5 %s L 0.5 %s M 3.5 %s L 3.5 %s" % (fmt(hy + 2), fmt(hy + 5.5), fmt(hy + 2.5), fmt(hy + 6), fmt(hy + 2), fmt(hy + 5.5)),
                     "none", OL, 1.4)]
    elif p.get("claw"):
        out += [path("M -6 %s Q -6 %s 0 %s Q 6 %s 6 %s L 6 %s L -6 %s Z" % (fmt(hy - 2), fmt(hy - 7), fmt(hy - 7), fmt(hy - 7), fmt(hy - 2), fmt(hy + 2), fmt(hy + 2)), skin),
                poly([(-6, hy + 1), (-5, hy + 8), (-2.5, hy + 2)], "#e8ecf4", OL, 1.5),
                poly([(-1.5, hy + 2), (0, hy + 9), (1.5, hy + 2)], "#e8ecf4", OL, 1.5),
                poly([(2.5, hy + 2), (5, hy + 8), (6, hy + 1)], "#e8ecf4", OL, 1.5)]
    else:
        # A fist: a squarish knuckle block.
        out += [path("M -6.5 %s Q -6.5 %s -3 %s L 3 %s Q 6.5 %s 6.5 %s L 6.5 %s Q 6.5 %s 3 %s L -3 %s Q -6.5 %s -6.5 %s Z" % (
            fmt(hy - 3), fmt(hy - 6.5), fmt(hy - 6.5), fmt(hy - 6.5), fmt(hy - 6.5), fmt(hy - 3), fmt(hy + 3), fmt(hy + 6.5), fmt(hy + 6.5), fmt(hy + 6.5), fmt(hy + 6.5), fmt(hy + 3)), skin),
                path("M -3 %s L -3 %s M 0.5 %s L 0.5 %s M 4 %s L 4 %s" % (fmt(hy + 1), fmt(hy + 5), fmt(hy + 1), fmt(hy + 5), fmt(hy + 1), fmt(hy + 5)), "none", OL, 1.4)]
        if p.get("spiked_glove"):
            out += [poly([(-6.5, hy - 2), (-10, hy), (-6.5, hy + 2)], "#c8ccd8", OL, 1.2)]
    return "\n".join(out)


HAND_VIEW = (-10, -10, 20, 20)  # hand centred on its bone


def hand(p, grip=False):
    """A hand closed around the rope, seen from the front."""
    skin = p.get("hand", p["skin"])
    return "\n".join([path("M -6.5 -3 Q -6.5 -6.5 -3 -6.5 L 3 -6.5 Q 6.5 -6.5 6.5 -3 L 6.5 3 Q 6.5 6.5 3 6.5 L -3 6.5 Q -6.5 6.5 -6.5 3 Z", skin),
                      path("M -3.2 -6 L -3.2 -1 M 0 -6 L 0 -1 M 3.2 -6 L 3.2 -1", "none", OL, 1.4)])


def leg(p):
    pants, shoe = p["pants"], p["shoes"]
    out = [line(0, 0, 0, 30, OL, 11 + OW * 2), line(0, 0, 0, 30, pants, 11)]
    if p.get("boot_top"):
        out.append(line(0, 22, 0, 31, p["boot_top"], 12, "butt"))
    if p["side"] == "good":
        out.append(path("M -12 38 Q -13 28 -4 28 L 3 28 Q 7 28 7 33 L 7 38 Z", shoe))
        out.append(path("M -9 31 Q -7 29.5 -4 29.5", "none", "#ffffff", 2, extra=' stroke-opacity="0.55"'))
    else:
        out.append(path("M -14 38 L -11 30 L 6 28 L 7 38 Z", shoe))
    return "\n".join(out)


# ---------------------------------------------------------------- themes

BASE_GOOD = dict(side="good", head="round", eyes="good", mouth="good", skin="#ffd9b8", skinShade="#f4bf9a", brow="#6a3a1a")
BASE_BAD = dict(side="bad", head="square", eyes="bad", mouth="bad", skin="#f0c49c", skinShade="#d9a47a", skinShade2="#6a5050", stubble=True)


def theme(base, **kw):
    d = dict(base)
    d.update(kw)
    d.setdefault("sleeve", d.get("shirt"))
    return d


THEMES = [
    ("classic", "Classic",
     theme(BASE_GOOD, hat="tuft", hat1="#8a5a2a", shirt="#4fc3ff", shirtShade="#3a9ae0", pants="#3a62c8", shoes="#ff6a5a", deco=["buttons"], button="#ffffff"),
     theme(BASE_BAD, hat="beanie", hat1="#2d2d3a", hat2="#4a4a5e", mask="robber", shirt="#2c2c38", shirtShade="#1e1e28", stripe="#5a5a70", deco=["stripes"],
           pants="#1e1e26", shoes="#111118")),
    ("ninja", "Ninja",
     theme(BASE_GOOD, hat="headband", hat1="#ffffff", hat2="#ff5a5a", hair="#2a2030", back="tails", shirt="#e8f6ff", shirtShade="#bfe0f5", deco=["sash", "collar"],
           belt="#3a8ae8", collar="#3a8ae8", pants="#bfe3ff", shoes="#3a8ae8", brow="#2a2030"),
     theme(BASE_BAD, hat="ninja_hood", hat1="#1c1a24", hat2="#d8323a", stubble=False, ears=False, shirt="#1c1a24", shirtShade="#121018", deco=["sash"], belt="#d8323a",
           pants="#1c1a24", shoes="#0e0c12", hand="#1c1a24", forearm="#1c1a24", brow="#d8323a")),
    ("pirate", "Pirate",
     theme(BASE_GOOD, hat="sailor", hat2="#3a7ae8", hair="#ffd04a", brow="#c89a2a", shirt="#ffffff", shirtShade="#dfe8f5", stripe="#3a7ae8", deco=["stripes", "neckerchief"],
           scarf="#ff4a4a", sleeve="#3a7ae8", pants="#f2e6c8", shoes="#8a5a2a"),
     theme(BASE_BAD, hat="tricorn", hat1="#1a1420", front="beard", beardColor="#1a1420", shirt="#8a1f2a", shirtShade="#6a1520", deco=["coat", "buttons"], lapel="#4a0e18",
           button="#e8c04a", pants="#2a2030", shoes="#120e16", boot_top="#2a1e18", hook=True)),
    ("robot", "Robot",
     theme(BASE_GOOD, head="robot_round", eyes="robot_good", mouth="robot_good", skin="#eef5ff", skinShade="#9fc0e0", screen="#2b3a55", hat="antenna_ball", hat1="#ffd84a",
           hat2="#9fb0c8", shirt="#9fe0ff", shirtShade="#6ac0ee", deco=["chest_light"], sleeve="#cfd8e6", hand="#ffffff", forearm="#cfd8e6", pants="#cfd8e6",
           shoes="#6a7a96", mitts=False, ears=False),
     theme(BASE_BAD, head="robot_square", eyes="robot_bad", mouth="robot_bad", skin="#4a4f60", skinShade="#2e3240", screen="#15151c", stubble=False, hat="",
           shirt="#3a3f4e", shirtShade="#262a36", deco=["chest_light", "rivets", "spikes"], light="#ff3b3b", sleeve="#2e3240", hand="#5a6070", forearm="#5a6070",
           pants="#2e3240", shoes="#15151c", claw=True, ears=False)),
    ("knight", "Knight",
     theme(BASE_GOOD, hat="helmet_round", hat1="#d8e0ee", hat2="#ffd84a", shirt="#c8d2e2", shirtShade="#a8b4c8", deco=["tabard"], tabard="#3d8bff", emblem="cross",
           sleeve="#c8d2e2", hand="#e8eef8", forearm="#c8d2e2", pants="#a8b4c8", shoes="#7a869c", mitts=True, ears=False),
     theme(BASE_BAD, hat="helmet_horned", hat1="#2e2a3a", hat2="#e8e0c8", stubble=False, ears=False, eyes="robot_bad", iris="#ff3b3b", shirt="#2e2a3a", shirtShade="#1e1a28",
           deco=["tabard", "spikes"], tabard="#6a1020", emblem="skull", sleeve="#2e2a3a", hand="#3e3a4a", forearm="#2e2a3a", pants="#1e1a28", shoes="#121018",
           spiked_glove=True, brow="#6a1020")),
    ("cowboy", "Cowboy",
     theme(BASE_GOOD, hat="cowboy", hat1="#e0a860", hat2="#8a5a2a", front="moustache", hair="#8a5a2a", shirt="#ffffff", shirtShade="#e0e6f0",
           deco=["vest", "star"], vest="#f0b050", sleeve="#ffffff", pants="#4a7ad0", shoes="#8a5a2a", boot_top="#a06a3a"),
     theme(BASE_BAD, hat="cowboy", hat1="#1c1820", hat2="#6a1a22", front="bandana", bandana="#c8262e", shirt="#3a2a24", shirtShade="#2a1e1a", deco=["coat", "belt"],
           lapel="#241814", belt="#1a1210", buckle="#c8c8d0", pants="#2a2a30", shoes="#120e10", boot_top="#241814")),
    ("space", "Space",
     theme(BASE_GOOD, hat="bubble", hat2="#ff8a3a", back="backpack", shirt="#f4f7ff", shirtShade="#d8dff0", deco=["suit"], trim="#ff8a3a", sleeve="#f4f7ff",
           hand="#ff8a3a", forearm="#f4f7ff", pants="#e8edf8", shoes="#ff8a3a", cuff="#ff8a3a", mitts=True, brow="#6a3a1a"),
     theme(BASE_BAD, head="square", eyes="alien_bad", skin="#9b6ae0", skinShade="#7a4ac0", stubble=False, ears=False, hat="antennae", hat1="#9b6ae0", hat2="#c8ff3a",
           shirt="#2a1f4a", shirtShade="#1a1230", deco=["rivets", "spikes"], sleeve="#2a1f4a", hand="#9b6ae0", pants="#2a1f4a", shoes="#c8ff3a", claw=True)),
    ("spooky", "Spooky",
     theme(BASE_GOOD, hat="pumpkin", hat1="#ff9a2a", hat2="#c86a10", shirt="#ff9a2a", shirtShade="#e07a10", deco=["buttons"], button="#4aa84a", sleeve="#ff9a2a",
           pants="#5a3a8a", shoes="#4aa84a"),
     theme(BASE_BAD, skin="#9bc47a", skinShade="#7aa05a", skinShade2="#4a6a3a", stitches=True, hat="zombie_hair", hat1="#2a2a2a", iris="#b01c2a",
           shirt="#4a5a3a", shirtShade="#36442a", deco=["torn"], pants="#3a3040", shoes="#1e1a22", zombie=True)),
]

# ---------------------------------------------------------------- rigs and animations


def K(t, **kw):
    d = {"time": round(t, 4)}
    for k, v in kw.items():
        d[k] = round(v, 4) if isinstance(v, float) else v
    return d


def rot(keys, curve="smooth"):
    return [K(t, angle=float(a), curve=curve) for t, a in keys]


def xy(keys, curve="smooth"):
    return [K(t, x=float(x), y=float(y), curve=curve) for t, x, y in keys]


def cycle(n, dur, f, curve="smooth"):
    """n+1 keys over one loop from f(phase in 0..1); the last equals the first."""
    return [(dur * i / n,) + tuple(f(i / n)) for i in range(n + 1)]


def sprite_offset(view, joint=(0, 0)):
    x, y, w, h = view
    cx, cy = x + w / 2, y + h / 2
    return (round((cx - joint[0]) / 100.0, 4), round(-(cy - joint[1]) / 100.0, 4))


def slot(name, bone, attachment, view):
    ox, oy = sprite_offset(view)
    return {"name": name, "bone": bone, "attachment": attachment, "x": ox, "y": oy, "width": view[2] / 100.0, "height": view[3] / 100.0}


def person_animations(p, parts):
    good = p["side"] == "good"
    zombie = p.get("zombie")
    a = {}
    # Arm rotation 0 hangs down; a negative angle swings the hand forward (left).
    open_arm = 34 if good else 10
    # idle: breathing, a sway, a blink; the good side waves its arms open, the bad side looms.
    d = 1.8
    idle = {"duration": d, "bones": {}, "slots": {}}
    idle["bones"]["body"] = {"translate": xy(cycle(2, d, lambda t: (0, 0.012 * math.sin(2 * math.pi * t)))),
                             "scale": xy(cycle(2, d, lambda t: (1 + 0.025 * math.sin(2 * math.pi * t), 1 - 0.02 * math.sin(2 * math.pi * t))))}
    idle["bones"]["head"] = {"rotate": rot(cycle(4, d, lambda t: (4 * math.sin(2 * math.pi * t) - (0 if good else 6),)))}
    if zombie:
        idle["bones"]["armFront"] = {"rotate": rot(cycle(4, d, lambda t: (-84 + 6 * math.sin(2 * math.pi * t),)))}
        idle["bones"]["armBack"] = {"rotate": rot(cycle(4, d, lambda t: (-78 + 6 * math.sin(2 * math.pi * t + 1.5),)))}
        idle["bones"]["root"] = {"rotate": rot(cycle(4, d, lambda t: (5 * math.sin(2 * math.pi * t),)))}
    elif good:
        idle["bones"]["armFront"] = {"rotate": rot(cycle(4, d, lambda t: (-open_arm - 8 * math.sin(2 * math.pi * t),)))}
        idle["bones"]["armBack"] = {"rotate": rot(cycle(4, d, lambda t: (open_arm + 8 * math.sin(2 * math.pi * t),)))}
    else:
        # Fists at the hips, shoulders rising and falling: a menacing huff.
        idle["bones"]["armFront"] = {"rotate": rot(cycle(2, d, lambda t: (-open_arm - 14 + 5 * math.sin(2 * math.pi * t),)))}
        idle["bones"]["armBack"] = {"rotate": rot(cycle(2, d, lambda t: (open_arm + 14 - 5 * math.sin(2 * math.pi * t),)))}
        idle["bones"]["body"]["translate"] = xy(cycle(2, d, lambda t: (0, -0.01 + 0.014 * math.sin(2 * math.pi * t))))
    idle["bones"]["legFront"] = {"rotate": rot([(0, -4), (d, -4)])}
    idle["bones"]["legBack"] = {"rotate": rot([(0, 4), (d, 4)])}
    idle["slots"]["eyes"] = {"attachment": [K(0, name=parts["eyes_open"]), K(1.25, name=parts["eyes_closed"]), K(1.38, name=parts["eyes_open"])]}
    a["idle"] = idle

    # run: legs and arms swing in opposite phase, the body bobs twice a stride and leans forward.
    d = 0.5
    run = {"duration": d, "bones": {}, "slots": {}}
    swing = lambda amp, ph: rot(cycle(4, d, lambda t: (amp * math.cos(2 * math.pi * t + ph),)))
    run["bones"]["root"] = {"rotate": rot([(0, 10), (d, 10)]),
                            "translate": xy(cycle(4, d, lambda t: (0, 0.035 * abs(math.sin(2 * math.pi * t)) - 0.01)))}
    run["bones"]["body"] = {"rotate": rot(cycle(4, d, lambda t: (3 * math.sin(2 * math.pi * t),)))}
    run["bones"]["head"] = {"rotate": rot(cycle(4, d, lambda t: (-4 + 3 * math.sin(4 * math.pi * t),)))}
    run["bones"]["legFront"] = {"rotate": swing(42, 0)}
    run["bones"]["legBack"] = {"rotate": swing(42, math.pi)}
    if zombie:
        run["bones"]["armFront"] = {"rotate": rot(cycle(4, d, lambda t: (-88 + 10 * math.cos(2 * math.pi * t),)))}
        run["bones"]["armBack"] = {"rotate": rot(cycle(4, d, lambda t: (-82 + 10 * math.cos(2 * math.pi * t + math.pi),)))}
    else:
        run["bones"]["armFront"] = {"rotate": rot(cycle(4, d, lambda t: (-10 + 55 * math.cos(2 * math.pi * t + math.pi),)))}
        run["bones"]["armBack"] = {"rotate": rot(cycle(4, d, lambda t: (-10 + 55 * math.cos(2 * math.pi * t),)))}
    run["slots"]["mouth"] = {"attachment": [K(0, name=parts["mouth_fight"])]}
    a["run"] = run

    # hang: both hands up on the rope above the head, legs dangling, a slow sway.
    d = 1.6
    hang = {"duration": d, "bones": {}, "slots": {}}
    hang["bones"]["root"] = {"rotate": rot(cycle(2, d, lambda t: (3 * math.sin(2 * math.pi * t),)))}
    # Both hands meet on the rope just above the head; the arms stretch a little, cartoon style.
    reach = lambda t: 1.6 + 0.03 * math.sin(2 * math.pi * t)
    hang["bones"]["armFront"] = {"rotate": rot(cycle(2, d, lambda t: (171 - 2 * math.sin(2 * math.pi * t),))),
                                 "translate": xy([(0, 0, 0.07), (d, 0, 0.07)]),
                                 "scale": xy(cycle(2, d, lambda t: (1, reach(t))))}
    hang["bones"]["armBack"] = {"rotate": rot(cycle(2, d, lambda t: (-171 + 2 * math.sin(2 * math.pi * t),))),
                                "translate": xy([(0, 0, 0.07), (d, 0, 0.07)]),
                                "scale": xy(cycle(2, d, lambda t: (1, reach(t))))}
    # The front arm passes behind the head while it is raised.
    hang["slots"]["armFront"] = {"attachment": [K(0, name=None)]}
    hang["slots"]["armFrontRaised"] = {"attachment": [K(0, name=parts["arm"])]}
    # The gripping hands show in front of the head and hat, unstretched.
    for h in ("handFront", "handBack"):
        hang["bones"][h] = {"scale": xy(cycle(2, d, lambda t: (1, 1 / reach(t))))}
        hang["slots"][h] = {"attachment": [K(0, name=parts["hand"])]}
    hang["bones"]["head"] = {"rotate": rot(cycle(2, d, lambda t: (-3 * math.sin(2 * math.pi * t) + (0 if good else -5),))),
                             "translate": xy([(0, 0, -0.02), (d, 0, -0.02)])}
    hang["bones"]["legFront"] = {"rotate": rot(cycle(4, d, lambda t: (-6 + 9 * math.sin(2 * math.pi * t),)))}
    hang["bones"]["legBack"] = {"rotate": rot(cycle(4, d, lambda t: (5 + 9 * math.sin(2 * math.pi * t + 1.2),)))}
    hang["bones"]["body"] = {"translate": xy(cycle(2, d, lambda t: (0, 0.008 * math.sin(4 * math.pi * t))))}
    hang["slots"]["eyes"] = {"attachment": [K(0, name=parts["eyes_open"]), K(1.0, name=parts["eyes_closed"]), K(1.12, name=parts["eyes_open"])]}
    hang["slots"]["mouth"] = {"attachment": [K(0, name=parts["mouth_smile"] if good else parts["mouth_fight"])]}
    a["hang"] = hang

    # fall: arms windmill over the head, legs kick, eyes wide, mouth open.
    d = 0.6
    fall = {"duration": d, "bones": {}, "slots": {}}
    fall["bones"]["armFront"] = {"rotate": rot(cycle(4, d, lambda t: (-140 + 30 * math.sin(2 * math.pi * t),)))}
    fall["bones"]["armBack"] = {"rotate": rot(cycle(4, d, lambda t: (140 + 30 * math.sin(2 * math.pi * t + 2),)))}
    fall["bones"]["legFront"] = {"rotate": rot(cycle(4, d, lambda t: (-20 + 28 * math.sin(2 * math.pi * t),)))}
    fall["bones"]["legBack"] = {"rotate": rot(cycle(4, d, lambda t: (18 - 28 * math.sin(2 * math.pi * t),)))}
    fall["bones"]["head"] = {"rotate": rot(cycle(4, d, lambda t: (6 * math.sin(4 * math.pi * t),)))}
    fall["bones"]["body"] = {"scale": xy(cycle(2, d, lambda t: (1 - 0.03 * math.sin(2 * math.pi * t), 1 + 0.04 * math.sin(2 * math.pi * t))))}
    fall["slots"]["eyes"] = {"attachment": [K(0, name=parts["eyes_scared"])]}
    fall["slots"]["mouth"] = {"attachment": [K(0, name=parts["mouth_open"])]}
    a["fall"] = fall

    # fight: alternating jabs forward, the body rocking into each punch.
    d = 0.4
    fight = {"duration": d, "bones": {}, "slots": {}}
    h = d / 2
    fight["bones"]["armFront"] = {"rotate": rot([(0, -20), (h * 0.35, -95), (h * 0.7, -90), (h, -25), (d, -20)], "linear"),
                                  "scale": xy([(0, 1, 1), (h * 0.35, 1, 1.25), (h * 0.7, 1, 1.2), (h, 1, 1), (d, 1, 1)], "linear")}
    fight["bones"]["armBack"] = {"rotate": rot([(0, -30), (h, -35), (h + h * 0.35, -100), (h + h * 0.7, -95), (d, -30)], "linear"),
                                 "scale": xy([(0, 1, 1), (h, 1, 1), (h + h * 0.35, 1, 1.25), (h + h * 0.7, 1, 1.2), (d, 1, 1)], "linear")}
    fight["bones"]["root"] = {"rotate": rot([(0, 4), (h * 0.35, 10), (h, 4), (h + h * 0.35, 12), (d, 4)]),
                              "translate": xy([(0, 0, 0), (h * 0.35, -0.03, 0.01), (h, 0, 0), (h + h * 0.35, -0.03, 0.01), (d, 0, 0)])}
    fight["bones"]["legFront"] = {"rotate": rot([(0, -22), (d, -22)])}
    fight["bones"]["legBack"] = {"rotate": rot([(0, 18), (d, 18)])}
    fight["bones"]["head"] = {"rotate": rot([(0, -4), (h * 0.35, -8), (h, -4), (h + h * 0.35, -8), (d, -4)])}
    fight["slots"]["eyes"] = {"attachment": [K(0, name=parts["eyes_angry"])]}
    fight["slots"]["mouth"] = {"attachment": [K(0, name=parts["mouth_fight"])]}
    a["fight"] = fight
    return a


def write(rel, text):
    full = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(text)


def build_person(set_id, p):
    side = p["side"]
    base = "skins/%s/%s/" % (set_id, side)
    parts = {}

    def part(name, view, body):
        if not body:
            return None
        write(base + name + ".svg", svg(view, body))
        parts[name] = base + name + ".svg"
        return parts[name]

    part("head", HEAD_VIEW, head_shape(p) + "\n" + cheeks(p))
    part("mask", HEAD_VIEW, mask(p))
    mood_bad_eyes = "angry"
    part("eyes_open", HEAD_VIEW, eyes(p, "open"))
    part("eyes_closed", HEAD_VIEW, eyes(p, "closed"))
    part("eyes_scared", HEAD_VIEW, eyes(p, "scared"))
    parts["eyes_angry"] = parts["eyes_open"] if side == "bad" or p["eyes"] != "good" else part("eyes_angry", HEAD_VIEW, eyes(dict(p, eyes="bad", brow=p.get("brow", OL)), "open"))
    del mood_bad_eyes
    part("mouth_smile", HEAD_VIEW, mouth(p, "smile"))
    part("mouth_open", HEAD_VIEW, mouth(p, "open"))
    part("mouth_fight", HEAD_VIEW, mouth(p, "fight"))
    part("face_front", HEAD_VIEW, face_front(p))
    part("hat", HEAD_VIEW, hat(p))
    back_view = HEAD_VIEW if p.get("back") == "tails" else BODY_VIEW
    part("back", back_view, back(p))
    part("torso", BODY_VIEW, torso(p))
    part("arm", ARM_VIEW, arm(p, "front"))
    part("hand", HAND_VIEW, hand(p, grip=True))
    part("leg", LEG_VIEW, leg(p))

    bones = [{"name": "root"},
             {"name": "body", "parent": "root", "y": BODY_Y},
             {"name": "legBack", "parent": "body", "x": HIP[0], "y": HIP[1]},
             {"name": "legFront", "parent": "body", "x": -HIP[0], "y": HIP[1]},
             {"name": "armBack", "parent": "body", "x": SHOULDER[0], "y": SHOULDER[1]},
             {"name": "head", "parent": "body", "x": NECK[0], "y": NECK[1]},
             {"name": "armFront", "parent": "body", "x": -SHOULDER[0], "y": SHOULDER[1]},
             {"name": "handBack", "parent": "armBack", "y": -0.29},
             {"name": "handFront", "parent": "armFront", "y": -0.29}]
    slots = []
    if "back" in parts and p.get("back") == "tails":
        # Headband tails hang from the knot at the back of the head.
        slots.append(slot("back", "head", parts["back"], HEAD_VIEW))
    elif "back" in parts:
        slots.append(slot("back", "body", parts["back"], BODY_VIEW))
    slots.append(slot("legBack", "legBack", parts["leg"], LEG_VIEW))
    slots.append(slot("legFront", "legFront", parts["leg"], LEG_VIEW))
    slots.append(slot("armBack", "armBack", parts["arm"], ARM_VIEW))
    slots.append(slot("torso", "body", parts["torso"], BODY_VIEW))
    raised = slot("armFrontRaised", "armFront", parts["arm"], ARM_VIEW)
    raised["attachment"] = None
    slots.append(raised)
    slots.append(slot("head", "head", parts["head"], HEAD_VIEW))
    if "mask" in parts:
        slots.append(slot("mask", "head", parts["mask"], HEAD_VIEW))
    slots.append(slot("eyes", "head", parts["eyes_open"], HEAD_VIEW))
    slots.append(slot("mouth", "head", parts["mouth_smile"], HEAD_VIEW))
    if "face_front" in parts:
        slots.append(slot("faceFront", "head", parts["face_front"], HEAD_VIEW))
    if "hat" in parts:
        slots.append(slot("hat", "head", parts["hat"], HEAD_VIEW))
    slots.append(slot("armFront", "armFront", parts["arm"], ARM_VIEW))
    for h in ("handBack", "handFront"):
        gripping = slot(h, h, parts["hand"], HAND_VIEW)
        gripping["attachment"] = None
        slots.append(gripping)
    # The back arm sits a little darker, so the two arms read apart.
    for s in slots:
        if s["name"] in ("armBack", "legBack"):
            s["color"] = "#d8d2e0"
    rig = {"bones": bones, "slots": slots, "animations": person_animations(p, parts)}
    write("skins/%s/%s.json" % (set_id, side), json.dumps(rig, indent=1) + "\n")
    return "skins/%s/%s.json" % (set_id, side), parts


def build_icon(set_id, good):
    """The shop icon: the good side's head, hat and face in one picture."""
    layers = [head_shape(good), cheeks(good), mask(good), eyes(good, "open"), mouth(good, "smile"), face_front(good), hat(good)]
    body = '<g transform="translate(0 0)">%s</g>' % "\n".join(l for l in layers if l)
    rel = "skins/%s/icon.svg" % set_id
    write(rel, svg((-36, -74, 72, 80), body))
    return rel


def build_effects():
    # Hit: a comic burst that pops, spins a little and fades in half a second.
    burst = "\n".join([poly(star_points(0, 0, 48, 24, 10, -90), "#ffd43a", OL, 4), poly(star_points(0, 0, 30, 15, 8, -70), "#ff7a2a", None),
                       poly(star_points(0, 0, 14, 8, 6, -60), "#ffffff", None)])
    write("skins/effects/hit_burst.svg", svg((-52, -52, 104, 104), burst))
    ring = circle(0, 0, 46, "none", "#ffffff", 6)
    write("skins/effects/hit_ring.svg", svg((-52, -52, 104, 104), ring))
    spark = poly(star_points(0, 0, 10, 4, 4), "#ffffff", OL, 2.2)
    write("skins/effects/spark.svg", svg((-12, -12, 24, 24), spark))
    d = 0.5
    bones = [{"name": "root"}, {"name": "burst", "parent": "root"}, {"name": "ring", "parent": "root"}]
    slots = [{"name": "ring", "bone": "ring", "attachment": "skins/effects/hit_ring.svg", "width": 1.04, "height": 1.04},
             {"name": "burst", "bone": "burst", "attachment": "skins/effects/hit_burst.svg", "width": 1.04, "height": 1.04}]
    anim = {"duration": d, "bones": {
        "burst": {"scale": xy([(0, 0.2, 0.2), (0.1, 1.25, 1.25), (0.18, 0.95, 0.95), (0.26, 1.05, 1.05), (d, 0.9, 0.9)]),
                  "rotate": rot([(0, -20), (d, 25)], "linear")},
        "ring": {"scale": xy([(0, 0.3, 0.3), (0.35, 1.7, 1.7)], "linear")}},
        "slots": {"burst": {"color": [K(0, color="#ffffffff"), K(0.28, color="#ffffffff", curve="linear"), K(d, color="#ffffff00")]},
                  "ring": {"color": [K(0, color="#ffffffff", curve="linear"), K(0.35, color="#ffffff00")]}}}
    for i in range(6):
        a = math.radians(i * 60 + 15)
        name = "spark%d" % i
        bones.append({"name": name, "parent": "root"})
        slots.append({"name": name, "bone": name, "attachment": "skins/effects/spark.svg", "width": 0.2, "height": 0.2})
        anim["bones"][name] = {"translate": xy([(0, 0.1 * math.cos(a), 0.1 * math.sin(a)), (0.4, 0.75 * math.cos(a), 0.75 * math.sin(a))], "linear"),
                               "rotate": rot([(0, 0), (0.4, 180)], "linear")}
        anim["slots"][name] = {"color": [K(0, color="#ffffffff"), K(0.25, color="#ffffffff", curve="linear"), K(0.4, color="#ffffff00")]}
    write("skins/hit_effect.json", json.dumps({"bones": bones, "slots": slots, "animations": {"animation": anim}}, indent=1) + "\n")

    # Fight cloud: a rolling dust cloud, with stars and fists popping out of it.
    puff = "\n".join([circle(0, 0, 30, "#f2eee8", OL, 4), path("M -18 12 Q 0 24 18 12", "none", "#cfc8c0", 5)])
    write("skins/effects/cloud_puff.svg", svg((-34, -34, 68, 68), puff))
    star = poly(star_points(0, 0, 16, 7, 5), "#ffd43a", OL, 3)
    write("skins/effects/cloud_star.svg", svg((-19, -19, 38, 38), star))
    fist = "\n".join([path("M -14 -12 Q -14 -16 -10 -16 L 10 -16 Q 16 -16 16 -10 L 16 10 Q 16 16 10 16 L -10 16 Q -14 16 -14 12 Z", "#ffd9b8", OL, 3.4),
                      path("M -4 -16 L -4 -4 M 4 -16 L 4 -4 M 11 -15 L 11 -4", "none", OL, 2.2), path("M -14 -4 L 6 -4 Q 9 2 4 6 L -14 6", "#ffd9b8", OL, 3),
                      line(-26, 0, -14, 0, OL, 13), line(-26, 0, -14, 0, "#ffffff", 8)])
    write("skins/effects/cloud_fist.svg", svg((-34, -20, 54, 40), fist))
    foot = "\n".join([line(-26, 0, -8, 0, OL, 14), line(-26, 0, -8, 0, "#3a62c8", 9), path("M -10 -9 L 8 -7 Q 16 -6 16 2 L 16 8 L -10 8 Z", "#2a1f3d", OL, 2)])
    write("skins/effects/cloud_foot.svg", svg((-34, -14, 54, 28), foot))
    d = 1.2
    bones = [{"name": "root"}]
    slots = []
    anim = {"duration": d, "bones": {}, "slots": {}}
    # Fists and a foot poke out of the cloud, drawn behind the puffs.
    pokes = [("fist0", "cloud_fist", -0.7, 0.12, 170, 0.0), ("fist1", "cloud_fist", 0.72, 0.2, 10, 0.3), ("foot0", "cloud_foot", -0.4, -0.5, 225, 0.55),
             ("fist2", "cloud_fist", 0.45, 0.52, 50, 0.8), ("foot1", "cloud_foot", 0.5, -0.45, -40, 0.15)]
    for name, art, x, y, ang, t0 in pokes:
        bones.append({"name": name, "parent": "root", "x": x, "y": y, "rotation": ang})
        slots.append({"name": name, "bone": name, "attachment": "skins/effects/%s.svg" % art, "x": 0.0, "width": 0.46})
        c = lambda t: (t0 + t) % d
        ks = sorted([(c(0), 0.0), (c(0.08), 0.22), (c(0.2), 0.2), (c(0.3), 0.0)])
        if ks[0][0] > 0:
            ks = [(0.0, 0.0)] + ks
        if ks[-1][0] < d:
            ks = ks + [(d, ks[0][1] if ks[0][0] == 0 else 0.0)]
        # Translation is in the parent's axes: push out along the limb's own direction.
        ux, uy = math.cos(math.radians(ang)), math.sin(math.radians(ang))
        anim["bones"][name] = {"translate": [K(t, x=v * ux, y=v * uy, curve="smooth") for t, v in ks]}
    # About 1.5 m across.
    puffs = [(-0.52, -0.05, 0.7), (0.0, 0.16, 0.88), (0.52, -0.04, 0.72), (-0.26, -0.26, 0.68), (0.26, -0.26, 0.68), (0.0, -0.05, 0.8)]
    for i, (x, y, s) in enumerate(puffs):
        name = "puff%d" % i
        bones.append({"name": name, "parent": "root", "x": x, "y": y})
        slots.append({"name": name, "bone": name, "attachment": "skins/effects/cloud_puff.svg", "width": s, "height": s})
        ph = i * 1.1
        anim["bones"][name] = {"scale": xy(cycle(4, d, lambda t: (1 + 0.08 * math.sin(2 * math.pi * t * 2 + ph), 1 + 0.08 * math.cos(2 * math.pi * t * 2 + ph)))),
                               "translate": xy(cycle(4, d, lambda t: (0.03 * math.sin(2 * math.pi * t + ph), 0.03 * math.cos(2 * math.pi * t + ph))))}
    stars = [(-0.6, 0.48, 0.0), (0.66, 0.44, 0.4), (0.05, 0.68, 0.8), (-0.74, -0.3, 0.6), (0.76, -0.24, 0.2)]
    for i, (x, y, t0) in enumerate(stars):
        name = "star%d" % i
        bones.append({"name": name, "parent": "root", "x": x, "y": y})
        slots.append({"name": name, "bone": name, "attachment": "skins/effects/cloud_star.svg", "width": 0.3, "height": 0.3})
        c = lambda t: round((t0 + t) % d, 4)
        ks = sorted([(c(0), 0.0), (c(0.1), 1.3), (c(0.2), 1.0), (c(0.35), 0.0)])
        if ks[0][0] > 0:
            ks = [(0.0, 0.0)] + ks
        if ks[-1][0] < d:
            ks = ks + [(d, ks[0][1] if ks[0][0] == 0 else 0.0)]
        anim["bones"][name] = {"scale": [K(t, x=v, y=v, curve="smooth") for t, v in ks], "rotate": rot([(0, 0), (d, 360)], "linear")}
    write("skins/fight_cloud.json", json.dumps({"bones": bones, "slots": slots, "animations": {"animation": anim}}, indent=1) + "\n")


def main():
    import shutil
    for set_id, _, _, _ in THEMES:
        shutil.rmtree(os.path.join(ROOT, "skins", set_id), ignore_errors=True)
    shutil.rmtree(os.path.join(ROOT, "skins", "effects"), ignore_errors=True)
    sets = []
    readme = ["# Character skins", "",
              "Made by `tools/skins/make_skins.py` (run `python3 tools/skins/make_skins.py` from the repository root); edit the script, not the files.",
              "Each set is a pair of rigs: `bad` dresses the bad side, `good` the good side. Set 0 is the default, owned from the start.",
              "Rigs face left; the game mirrors them with a negative x scale. Animations: idle, run, hang, fall, fight.", "",
              "| id | set | bad side | good side |", "|---|---|---|---|"]
    for i, (set_id, title, good, bad) in enumerate(THEMES):
        bad_path, _ = build_person(set_id, bad)
        good_path, _ = build_person(set_id, good)
        icon = build_icon(set_id, good)
        sets.append({"name": title, "bad": bad_path, "good": good_path, "icon": icon})
        readme.append("| %d | %s | `%s` | `%s` |" % (i, title, bad_path, good_path))
    build_effects()
    readme += ["", "Effects: `skins/hit_effect.json` (\"animation\", once, about 0.5 s) and `skins/fight_cloud.json` (\"animation\", looping)."]
    write("skins/skin_sets.json", json.dumps(sets, indent=1) + "\n")
    write("skins/README.md", "\n".join(readme) + "\n")


if __name__ == "__main__":
    main()
