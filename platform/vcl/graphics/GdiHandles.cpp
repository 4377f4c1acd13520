// Memory contexts, the objects selected into a context (stock objects among them), SaveDC and
// the device capabilities.
#include "platform/vcl/graphics/Gdi.h"

#include <cstring>
#include <mutex>

namespace {

LOGFONTA DefaultLogFont() {
    LOGFONTA lf;
    // A negative height asks for the height of the characters, not of the whole cell.
    lf.lfHeight = -11;
    lf.lfWeight = FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    std::strncpy(lf.lfFaceName, "Tahoma", LF_FACESIZE - 1);
    return lf;
}
HGDIOBJ MakeStock(GdiObject* o) {
    // The mark makes DeleteObject answer TRUE without freeing the object, so shared handles
    // survive callers that delete whatever they hold.
    o->stock = true;
    return o;
}

HBRUSH StockBrush(UINT style, COLORREF c) {
    auto* b = new GdiBrush;
    b->lb.lbStyle = style;
    b->lb.lbColor = c;
    MakeStock(b);
    return b;
}

HPEN StockPen(UINT style, COLORREF c) {
    auto* p = new GdiPen;
    p->lp.lopnStyle = style;
    p->lp.lopnColor = c;
    p->lp.lopnWidth.x = 1;
    MakeStock(p);
    return p;
}

struct StockTable {
    // Indexed directly by the stock constants. Slots the constructor doesn't fill stay null, and
    // GetStockObject hands that null on.
    HGDIOBJ objects[20] = {};
    // Kept outside the array, so GetStockObject can't reach it; CreateCompatibleDC selects it into
    // each new memory context.
    HBITMAP defaultBitmap = nullptr;
    StockTable() {
        objects[WHITE_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[LTGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(192, 192, 192));
        objects[GRAY_BRUSH] = StockBrush(BS_SOLID, RGB(128, 128, 128));
        objects[DKGRAY_BRUSH] = StockBrush(BS_SOLID, RGB(64, 64, 64));
        objects[BLACK_BRUSH] = StockBrush(BS_SOLID, 0);
        objects[NULL_BRUSH] = StockBrush(BS_NULL, 0);
        objects[WHITE_PEN] = StockPen(PS_SOLID, RGB(255, 255, 255));
        objects[BLACK_PEN] = StockPen(PS_SOLID, 0);
        objects[NULL_PEN] = StockPen(PS_NULL, 0);
        auto* f = new GdiFont;
        f->lf = DefaultLogFont();
        objects[SYSTEM_FONT] = MakeStock(f);
        auto* g = new GdiFont;
        g->lf = DefaultLogFont();
        objects[DEFAULT_GUI_FONT] = MakeStock(g);
        objects[DC_BRUSH] = StockBrush(BS_SOLID, RGB(255, 255, 255));
        objects[DC_PEN] = StockPen(PS_SOLID, 0);
        defaultBitmap = NewBitmapHandle(1, 1);
        defaultBitmap->stock = true;
    }
};

StockTable& Stock() {
    // Never destroyed, so stock handles stay valid even while other static objects are torn down
    // at exit.
    static StockTable* table = new StockTable; // lives for the process
    return *table;
}

} // namespace

HDC CreateCompatibleDC(HDC) {
    auto* dc = new GdiDC;
    dc->memoryDC = true;
    // A new memory context starts with the shared 1 x 1 bitmap, so the first SelectObject has an
    // old bitmap to return and the caller has one to put back.
    dc->selectedBitmap = Stock().defaultBitmap;
    // Counted like any selection, because ~GdiDC and SelectObject take one off again.
    dc->selectedBitmap->selectedIn++;
    dc->SetTargetBitmap(dc->selectedBitmap);
    return dc;
}

BOOL DeleteDC(HDC dc) {
    if (!dc)
        return FALSE;
    // The destructor ends the painter and releases the selected bitmap, but doesn't delete the
    // bitmap; that remains with its owner.
    delete dc;
    return TRUE;
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) {
    return NewBitmapHandle(width, height);
}

HBITMAP CreateBitmap(int width, int height, UINT, UINT bitCount, const void* bits) {
    HBITMAP b = NewBitmapHandle(width, height);
    // Initial pixels are taken only at 32 bits per pixel, as rows of width * 4 bytes, top row
    // first. In other cases the bitmap is returned without them.
    if (bits && bitCount == 32 && !b->image.isNull()) {
        for (int y = 0; y < height; ++y)
            std::memcpy(b->image.scanLine(y), static_cast<const uint8_t*>(bits) + y * width * 4,
                        static_cast<size_t>(width) * 4);
    }
    return b;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!dc || !object)
        return nullptr;
    switch (object->kind) {
    case GdiKind::Font: {
        // Fonts, pens and brushes work alike: the handle is kept for the next caller to get back,
        // and the record is copied. A later change to the object's record reaches this context
        // only when it is selected again.
        HGDIOBJ old = dc->st.fontHandle;
        dc->st.fontHandle = static_cast<HFONT>(object);
        dc->st.font = dc->st.fontHandle->lf;
        return old;
    }
    case GdiKind::Pen: {
        HGDIOBJ old = dc->st.penHandle;
        dc->st.penHandle = static_cast<HPEN>(object);
        dc->st.pen = dc->st.penHandle->lp;
        return old;
    }
    case GdiKind::Brush: {
        HGDIOBJ old = dc->st.brushHandle;
        dc->st.brushHandle = static_cast<HBRUSH>(object);
        dc->st.brush = dc->st.brushHandle->lb;
        return old;
    }
    case GdiKind::Bitmap: {
        // Only memory contexts have an exchangeable bitmap.
        if (!dc->memoryDC)
            return nullptr;
        auto* bmp = static_cast<HBITMAP>(object);
        HBITMAP old = dc->selectedBitmap;
        // Must come before the selectedIn test, which would otherwise refuse a bitmap because this
        // very context holds it.
        if (bmp == old)
            return old;
        // Stock bitmaps are exempt, since every new memory context shares the default one.
        if (bmp->selectedIn > 0 && !bmp->stock)
            return nullptr; // one context at a time, as GDI has it
        // Ends painting on the old bitmap before its count drops and it becomes free for deletion
        // or for another context.
        dc->SetTargetImage(nullptr);
        if (old)
            --old->selectedIn;
        dc->selectedBitmap = bmp;
        ++bmp->selectedIn;
        dc->SetTargetBitmap(bmp);
        return old;
    }
    case GdiKind::Region:
        SelectClipRgn(dc, static_cast<HRGN>(object));
        // Selecting a region answers a region code in the guise of a handle, not the old region,
        // so the result must not be selected back or dereferenced.
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(SIMPLEREGION));
    }
    return nullptr;
}

HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!dc)
        return nullptr;
    switch (type) {
    // The handle is only lent: it stays selected, and the caller gains no ownership.
    case OBJ_PEN:
        return dc->st.penHandle;
    case OBJ_BRUSH:
        return dc->st.brushHandle;
    case OBJ_FONT:
        return dc->st.fontHandle;
    case OBJ_BITMAP:
        return dc->selectedBitmap;
    default:
        return nullptr;
    }
}

BOOL DeleteObject(HGDIOBJ object) {
    if (!object)
        return FALSE;
    // Stock objects report success although nothing is freed.
    if (object->stock)
        return TRUE;
    // A context may still be drawing into a selected bitmap, so it has to be deselected first.
    if (object->kind == GdiKind::Bitmap && object->selectedIn > 0)
        return FALSE;
    delete object;
    return TRUE;
}

HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index >= 20)
        return nullptr;
    return Stock().objects[index];
}

namespace {
// GetObject's size protocol: no buffer asks for the size, a short one gets nothing.
template <typename T> int CopyObjectRecord(const T& record, int size, void* out) {
    // With a null buffer the size argument is ignored. Otherwise the buffer must hold the whole
    // record, and a larger one has only its first sizeof(T) bytes written.
    if (!out)
        return sizeof(T);
    if (size < static_cast<int>(sizeof(T)))
        return 0;
    *static_cast<T*>(out) = record;
    return sizeof(T);
}
} // namespace

int GetObject(HGDIOBJ object, int size, void* out) {
    if (!object)
        return 0;
    switch (object->kind) {
    case GdiKind::Bitmap: {
        const QImage& img = static_cast<HBITMAP>(object)->image;
        BITMAP bm;
        bm.bmWidth = img.width();
        bm.bmHeight = img.height();
        // Matches the 32 bits per pixel reported below: a bitmap 100 pixels wide gives 400 bytes
        // per row.
        bm.bmWidthBytes = img.width() * 4;
        bm.bmBitsPixel = 32;
        return CopyObjectRecord(bm, size, out);
    }
    case GdiKind::Font:
        return CopyObjectRecord(static_cast<HFONT>(object)->lf, size, out);
    case GdiKind::Pen:
        return CopyObjectRecord(static_cast<HPEN>(object)->lp, size, out);
    case GdiKind::Brush:
        return CopyObjectRecord(static_cast<HBRUSH>(object)->lb, size, out);
    default:
        return 0;
    }
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new GdiBrush;
    b->lb.lbStyle = BS_SOLID;
    // Only the three colour bytes are kept. The caller owns the new brush and frees it with
    // DeleteObject.
    b->lb.lbColor = color & 0xFFFFFF;
    return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    auto* b = new GdiBrush;
    b->lb.lbStyle = BS_HATCHED;
    b->lb.lbColor = color & 0xFFFFFF;
    b->lb.lbHatch = static_cast<ULONG_PTR>(hatch);
    return b;
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb) {
    if (!lb)
        return nullptr;
    auto* b = new GdiBrush;
    // The record is taken over whole, so unlike in CreateSolidBrush the colour isn't masked.
    b->lb = *lb;
    return b;
}

HBRUSH GetSysColorBrush(int index) {
    // One stock brush per index, following later changes of the table.
    static HBRUSH brushes[COLOR_ENDCOLORS + 1] = {};
    static std::mutex mutex;
    if (index < 0 || index > COLOR_ENDCOLORS)
        return nullptr;
    // Guards both the creation on first use and the colour update, as the table is shared between
    // threads.
    std::lock_guard lock(mutex);
    if (!brushes[index])
        brushes[index] = StockBrush(BS_SOLID, 0);
    // Refreshed at each call, which also recolours handles given out earlier for this index. A
    // context holding the brush keeps its own copy of the old colour until the brush is selected
    // again.
    brushes[index]->lb.lbColor = GetSysColor(index);
    return brushes[index];
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto* p = new GdiPen;
    p->lp.lopnStyle = static_cast<UINT>(style);
    // A pen's width is a point, of which only x is set here.
    p->lp.lopnWidth.x = width;
    p->lp.lopnColor = color & 0xFFFFFF;
    return p;
}

HPEN CreatePenIndirect(const LOGPEN* lp) {
    if (!lp)
        return nullptr;
    auto* p = new GdiPen;
    p->lp = *lp;
    return p;
}

HFONT CreateFontIndirect(const LOGFONTA* lf) {
    if (!lf)
        return nullptr;
    auto* f = new GdiFont;
    f->lf = *lf;
    // The caller's name may fill the whole array without a terminator, so the last byte is forced
    // to zero in the copy.
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return f;
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                 DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision,
                 DWORD clipPrecision, DWORD quality, DWORD pitchAndFamily, const char* face) {
    LOGFONTA lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    // A longer name is cut to LF_FACESIZE - 1 characters, and CreateFontIndirect supplies the
    // final zero. A null face leaves the record's initial name.
    if (face)
        std::strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
    return CreateFontIndirect(&lf);
}

int SaveDC(HDC dc) {
    if (!dc)
        return 0;
    // Saves the attributes in st only. The selected bitmap and the target are kept outside it, so
    // RestoreDC doesn't bring back an earlier bitmap.
    dc->saved.push_back(dc->st);
    // The new depth serves as the identifier, so the first save answers 1 and 0 is free to mean
    // failure.
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC dc, int savedDC) {
    if (!dc || savedDC == 0)
        return FALSE;
    const int count = static_cast<int>(dc->saved.size());
    // A positive value names a saved state, a negative one counts back from the latest. With three
    // saved, -1 gives index 2 and 1 gives index 0.
    const int index = savedDC < 0 ? count + savedDC : savedDC - 1;
    if (index < 0 || index >= count)
        return FALSE;
    dc->st = dc->saved[static_cast<size_t>(index)];
    // Drops the restored state and all those saved after it, so their identifiers are used again
    // by later saves.
    dc->saved.resize(static_cast<size_t>(index));
    return TRUE;
}

int GetDeviceCaps(HDC dc, int index) {
    if (!dc)
        return 0;
    // Empty when the context has neither painter nor image, so the sizes below come out as 0.
    const QRect r = dc->DeviceRect();
    switch (index) {
    case LOGPIXELSX:
        return dc->DpiX();
    case LOGPIXELSY:
        return dc->DpiY();
    case HORZRES:
    case PHYSICALWIDTH:
        return r.width();
    case VERTRES:
    case PHYSICALHEIGHT:
        return r.height();
    case HORZSIZE:
        // Pixels to millimetres at 25.4 per inch, scaled by ten to stay in integers: 960 pixels at
        // 96 dpi give 960 * 254 / 960 = 254.
        return MulDiv(r.width(), 254, dc->DpiX() * 10);
    case VERTSIZE:
        return MulDiv(r.height(), 254, dc->DpiY() * 10);
    case BITSPIXEL:
        return 32;
    case PLANES:
        return 1;
    default:
        return 0;
    }
}
