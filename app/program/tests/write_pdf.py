#!/usr/bin/env python3
"""Writes a small PDF for the program's Xvfb tests.

Usage: write_pdf.py OUT [R,G,B ...]
Without colours: one page reading "Hello Folioport". With colours (0..1 each): one page per
colour, filled with it.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import samplepdf  # noqa: E402

if __name__ == "__main__":
    colours = [tuple(float(v) for v in c.split(",")) for c in sys.argv[2:]]
    if colours:
        samplepdf.make_colour_pdf(sys.argv[1], colours)
    else:
        samplepdf.make_pdf(sys.argv[1], ["Hello Folioport"])
