#!/usr/bin/env python3
"""Writes a small PDF by hand (offsets computed) for the program's Xvfb tests.

Usage: write_pdf.py OUT [R,G,B ...]
Without colours: one page reading "Hello Folioport". With colours (0..1 each): one page per
colour, filled with it.
"""
import sys


def pdf(objs):
    out, offsets = b"%PDF-1.4\n", []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return out


def hello():
    stream = b"BT /F1 24 Tf 72 720 Td (Hello Folioport) Tj ET"
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R "
            b"/Resources << /Font << /F1 5 0 R >> >> >>",
            b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
            b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]


def coloured(colours):
    n = len(colours)
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(n))
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % n]
    for i, (r, g, b) in enumerate(colours):
        stream = b"%.2f %.2f %.2f rg 0 0 595 842 re f" % (r, g, b)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R >>"
                    % (4 + 2 * i))
        objs.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
    return objs


if __name__ == "__main__":
    colours = [tuple(float(v) for v in c.split(",")) for c in sys.argv[2:]]
    with open(sys.argv[1], "wb") as f:
        f.write(pdf(coloured(colours) if colours else hello()))
