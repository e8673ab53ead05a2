#!/usr/bin/env python3
"""Draws the icons of klvj as 32 x 32 XPM files (text, so that changes can be reviewed).

Run from this folder: python3 make_icons.py. The XPM files are committed; this script is how they were made.
"""

SIZE = 32


def canvas():
    return [[' '] * SIZE for _ in range(SIZE)]


def rect(img, x0, y0, x1, y1, fill, outline=None):
    for y in range(y0, y1 + 1):
        for x in range(x0, x1 + 1):
            edge = x in (x0, x1) or y in (y0, y1)
            img[y][x] = outline if (outline and edge) else fill


def polygon(img, points, fill):
    """Even-odd fill of a polygon, sampled at pixel centres."""
    for y in range(SIZE):
        cy = y + 0.5
        xs = []
        for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
            if (ay <= cy < by) or (by <= cy < ay):
                xs.append(ax + (cy - ay) * (bx - ax) / (by - ay))
        xs.sort()
        for a, b in zip(xs[::2], xs[1::2]):
            for x in range(SIZE):
                if a <= x + 0.5 < b:
                    img[y][x] = fill


def sheet(img, x0, y0, fill='w', outline='k', lines='b'):
    rect(img, x0, y0, x0 + 12, y0 + 16, fill, outline)
    for i in range(4):
        rect(img, x0 + 3, y0 + 4 + i * 3, x0 + 9, y0 + 4 + i * 3, lines)


def write(name, img, colours):
    used = sorted({c for row in img for c in row})
    with open(name, 'w') as f:
        f.write('/* XPM */\nstatic const char *%s[] = {\n' % name.split('.')[0])
        f.write('"%d %d %d 1",\n' % (SIZE, SIZE, len(used)))
        for c in used:
            f.write('"%s c %s",\n' % (c, 'None' if c == ' ' else colours[c]))
        f.write(',\n'.join('"%s"' % ''.join(row) for row in img))
        f.write('};\n')


COLOURS = {'k': '#404040', 'w': '#FFFFFF', 'b': '#4060C0', 'r': '#D04020', 'y': '#F8D060',
           'o': '#E0B040', 'd': '#705010', 'g': '#808080', 'l': '#C0C0C0', 'n': '#2050A0'}
GREYS = {'k': '#808080', 'w': '#F0F0F0', 'b': '#B0B0B0', 'r': '#A0A0A0', 'y': '#E0E0E0',
         'o': '#C8C8C8', 'd': '#909090', 'g': '#A0A0A0', 'l': '#D0D0D0', 'n': '#A0A0A0'}


def convert_icon():
    img = canvas()
    sheet(img, 1, 2)
    sheet(img, 18, 12, lines='r')
    polygon(img, [(12, 22), (18, 22), (18, 19), (24, 24), (18, 29), (18, 26), (12, 26)], 'r')
    return img


def folder_icon():
    img = canvas()
    polygon(img, [(2, 8), (11, 8), (13, 5), (29, 5), (29, 27), (2, 27)], 'o')
    rect(img, 2, 11, 29, 27, 'y', 'd')
    return img


def program_icon():
    img = canvas()
    rect(img, 1, 4, 30, 27, 'n', 'k')
    rect(img, 4, 8, 27, 24, 'l', 'k')
    polygon(img, [(9, 22), (14, 13), (18, 19), (21, 16), (26, 22)], 'b')
    rect(img, 20, 10, 23, 12, 'w')
    return img


if __name__ == '__main__':
    write('convert.xpm', convert_icon(), COLOURS)
    write('convert_disabled.xpm', convert_icon(), GREYS)
    write('folder.xpm', folder_icon(), COLOURS)
    write('klvj.xpm', program_icon(), COLOURS)
