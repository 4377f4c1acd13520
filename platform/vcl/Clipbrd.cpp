/*
 * Gives the program text, bitmap and format queries on the system clipboard through Qt. Each
 * operation fetches the board anew through Board() and quietly does nothing, or returns an empty
 * result, when there is none.
 */
#include "platform/vcl/Clipbrd.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "platform/vcl/graphics/Bitmap.h"

// QGuiApplication::clipboard() needs a GUI application object, so before one exists, or in a
// console program, the answer is null.
static QClipboard* Board() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance())
               ? QGuiApplication::clipboard()
               : nullptr;
}

std::string TClipboard::AsText() const {
    QClipboard* b = Board();
    return b ? b->text().toStdString() : std::string();
}
void TClipboard::SetAsText(const std::string& text) {
    if (QClipboard* b = Board())
        b->setText(QString::fromStdString(text));
}
bool TClipboard::HasFormat(UINT format) const {
    QClipboard* b = Board();
    const QMimeData* m = b ? b->mimeData() : nullptr;
    if (!m)
        return false;
    switch (format) {
    case CF_TEXT:
    case CF_UNICODETEXT:
        return m->hasText();
    case CF_BITMAP:
        return m->hasImage();
    case CF_HDROP:
        return m->hasUrls();
    default:
        return false;
    }
}
void TClipboard::Clear() {
    if (QClipboard* b = Board())
        b->clear();
}
bool TClipboard::GetBitmap(TBitmap* bitmap) const {
    QClipboard* b = Board();
    if (!b || !bitmap)
        return false;
    // When the clipboard holds no usable image, Qt returns a null one; bitmap then keeps its old
    // content.
    QImage img = b->image();
    if (img.isNull())
        return false;
    bitmap->SetImage(img);
    return true;
}
void TClipboard::SetBitmap(const TBitmap* bitmap) {
    if (QClipboard* b = Board(); b && bitmap)
        b->setImage(bitmap->ToImage());
}

// One shared object, built on the first call; callers must not delete it.
TClipboard* Clipboard() {
    static TClipboard board;
    return &board;
}
