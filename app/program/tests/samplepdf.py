"""Small PDFs written by hand (offsets computed) for the program's Xvfb tests."""


def _assemble(objs):
    out, offsets = b"%PDF-1.4\n", []
    for i, o in enumerate(objs):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % (i + 1) + o + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objs) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objs) + 1, xref)
    return out


def _write(path, objs):
    with open(path, "wb") as f:
        f.write(_assemble(objs))


def make_pdf(path, lines):
    """One line of text per page."""
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>", None]
    kids = []
    for text in lines:
        stream = b"BT /F1 24 Tf 72 720 Td (" + text.encode("latin-1") + b") Tj ET"
        page = len(objs) + 1
        kids.append(b"%d 0 R" % page)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R "
                    b"/Resources << /Font << /F1 FONT 0 R >> >> >>" % (page + 1))
        objs.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
    font = len(objs) + 1
    objs.append(b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>")
    objs = [o.replace(b"FONT", b"%d" % font) if o else o for o in objs]
    objs[1] = b"<< /Type /Pages /Kids [" + b" ".join(kids) + b"] /Count %d >>" % len(kids)
    _write(path, objs)


def make_colour_pdf(path, colours):
    """One page per (r, g, b) colour (0..1 each), filled with it."""
    n = len(colours)
    kids = b" ".join(b"%d 0 R" % (3 + 2 * i) for i in range(n))
    objs = [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [" + kids + b"] /Count %d >>" % n]
    for i, (r, g, b) in enumerate(colours):
        stream = b"%.2f %.2f %.2f rg 0 0 595 842 re f" % (r, g, b)
        objs.append(b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents %d 0 R >>"
                    % (4 + 2 * i))
        objs.append(b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream")
    _write(path, objs)
