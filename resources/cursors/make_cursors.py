#!/usr/bin/env python3
"""Writes the document view's grab cursors (hand4.cur, fist4.cur) from the pictures below.

'#' is the outline, '.' the fill, anything else transparent. Run it again after changing a
picture; the .cur files are committed."""
import struct

HAND = """
      ##
   ## #..###
  #..##..#..#
  #..##..#..# #
   #..#..#..##.#
   #..#..#..#..#
 ## #.......#..#
#..##..........#
#...#.........#
 #............#
  #...........#
  #..........#
   #.........#
    #.......#
     #......#
     #......#
"""

FIST = """


    ## ## ##
   #..#..#..##
   #........#.#
  ##..........#
 #............#
 #...........#
  #..........#
   #.........#
    #.......#
     #......#
     #......#
"""


def cursor(picture, hot):
    rows = picture.strip("\n").split("\n")
    size = 32
    grid = [[" "] * size for _ in range(size)]
    for y, row in enumerate(rows):
        for x, ch in enumerate(row):
            grid[y + 6][x + 8] = ch
    xor = bytearray()
    mask = bytearray()
    for y in reversed(range(size)):  # bottom-up rows
        bits = 0
        for x in range(size):
            ch = grid[y][x]
            if ch == "#":
                xor += bytes((0, 0, 0, 255))
            elif ch == ".":
                xor += bytes((255, 255, 255, 255))
            else:
                xor += bytes((0, 0, 0, 0))
                bits |= 1 << (31 - x)
        mask += struct.pack(">I", bits)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    image = header + xor + mask
    directory = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 0, 0, hot[0], hot[1], len(image), 6 + 16)
    return directory + entry + image


with open("hand4.cur", "wb") as f:
    f.write(cursor(HAND, (16, 14)))
with open("fist4.cur", "wb") as f:
    f.write(cursor(FIST, (16, 14)))
