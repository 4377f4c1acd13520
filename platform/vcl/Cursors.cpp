/*
 * Turns picture bytes, files, module resources and numbered system shapes into cursor handles.
 * File and resource loads both end in LoadCursorFromBytes, which decodes through Qt and makes a
 * new handle for each success. System shapes take another path: LoadCursor makes each one on first
 * demand, keeps it in a map under a mutex and answers that same handle afterwards. IsSharedCursor
 * searches the map to tell these handles from the rest.
 */
#include "platform/vcl/Cursors.h"

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

#include <cstring>
#include <map>
#include <mutex>

#include "platform/vcl/Forms.h"
#include "platform/win/Resource.h"

namespace {
// Puts the low byte first whatever the host's byte order, and needs no alignment: bytes 0x20 0x01
// give 0x0120.
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

// System cursors are shared, as on Windows: a WM_SETCURSOR handler may load one on every
// mouse move, and destroying one does nothing.
// Never destroyed: handles may be released during the program's exit.
std::mutex& SystemLock() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<uintptr_t, HCURSOR>& SystemCursors() {
    static auto* m = new std::map<uintptr_t, HCURSOR>;
    return *m;
}
} // namespace

namespace vcl {
bool IsSharedCursor(HCURSOR cursor) {
    std::lock_guard lock(SystemLock());
    for (auto& [id, h] : SystemCursors())
        if (h == cursor)
            return true;
    return false;
}
} // namespace vcl

HCURSOR LoadCursorFromBytes(const void* data, size_t size) {
    // The three header fields read below take six bytes.
    if (!data || size < 6)
        return nullptr;
    const auto* b = static_cast<const uint8_t*>(data);
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    int hotX = 0, hotY = 0;
    const char* format = nullptr;
    // A .cur file is an icon directory of type 2 whose entries hold the hot spot.
    if (Le16(b) == 0 && Le16(b + 2) == 2 && Le16(b + 4) >= 1 && size >= 6 + 16) {
        // The first directory entry starts at byte 6. Its offsets 4 and 6 hold the hot spot here,
        // but the plane count and bit depth in an icon, so 1 and 32 are written over them before
        // Qt decodes. Only the copy in bytes is patched; the caller's data stays as it was.
        hotX = Le16(b + 6 + 4);
        hotY = Le16(b + 6 + 6);
        bytes[2] = 1; // read as an icon
        bytes[6 + 4] = 1;
        bytes[6 + 5] = 0;
        bytes[6 + 6] = 32;
        bytes[6 + 7] = 0;
        format = "ICO";
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    QImage img = reader.read();
    if (img.isNull())
        return nullptr;
    // A hot spot outside the picture moves to its edge: 40 in a picture 32 pixels wide becomes 31.
    hotX = std::clamp(hotX, 0, img.width() - 1);
    hotY = std::clamp(hotY, 0, img.height() - 1);
    return CreateCursorHandle(QCursor(QPixmap::fromImage(img), hotX, hotY));
}

HCURSOR LoadCursorFromFile(const char* fileName) {
    if (!fileName)
        return nullptr;
    QFile f(QString::fromStdString(fileName));
    if (!f.open(QIODevice::ReadOnly))
        return nullptr;
    QByteArray d = f.readAll();
    return LoadCursorFromBytes(d.constData(), static_cast<size_t>(d.size()));
}

HCURSOR LoadCursor(HINSTANCE module, const char* name) {
    auto id = reinterpret_cast<uintptr_t>(name);
    // A value below 0x10000 is a number cast to a pointer, not text, and must not be dereferenced.
    if (!module && id < 0x10000) {
        Qt::CursorShape shape;
        switch (id) {
        case 32512:
            shape = Qt::ArrowCursor;
            break;
        case 32513:
            shape = Qt::IBeamCursor;
            break;
        case 32514:
            shape = Qt::WaitCursor;
            break;
        case 32515:
            shape = Qt::CrossCursor;
            break;
        case 32516:
            shape = Qt::UpArrowCursor;
            break;
        case 32642:
            shape = Qt::SizeFDiagCursor;
            break;
        case 32643:
            shape = Qt::SizeBDiagCursor;
            break;
        case 32644:
            shape = Qt::SizeHorCursor;
            break;
        case 32645:
            shape = Qt::SizeVerCursor;
            break;
        case 32646:
            shape = Qt::SizeAllCursor;
            break;
        case 32648:
            shape = Qt::ForbiddenCursor;
            break;
        case 32649:
            shape = Qt::PointingHandCursor;
            break;
        case 32650:
            shape = Qt::BusyCursor;
            break;
        case 32651:
            shape = Qt::WhatsThisCursor;
            break;
        default:
            return nullptr;
        }
        std::lock_guard lock(SystemLock());
        // The first lookup inserts a null entry, which is filled under the same lock, so two
        // threads cannot make two handles for one shape.
        HCURSOR& h = SystemCursors()[id];
        if (!h)
            h = CreateCursorHandle(QCursor(shape));
        return h;
    }
    for (LPCSTR type : {RT_CURSOR, RT_GROUP_CURSOR, static_cast<LPCSTR>("CURSOR"), RT_RCDATA}) {
        HRSRC res = FindResource(static_cast<HMODULE>(module), name, type);
        if (!res)
            continue;
        HGLOBAL mem = LoadResource(static_cast<HMODULE>(module), res);
        const void* p = LockResource(mem);
        DWORD n = SizeofResource(static_cast<HMODULE>(module), res);
        // A resource that is found but does not decode does not end the search; the next type is
        // tried.
        if (HCURSOR c = LoadCursorFromBytes(p, n))
            return c;
    }
    return nullptr;
}

BOOL DestroyCursor(HCURSOR cursor) {
    if (!cursor)
        return FALSE;
    DestroyCursorHandle(cursor);
    return TRUE;
}
