// Conversions between GDI values and Qt's, and MulDiv.
#include "platform/vcl/graphics/Gdi.h"

#include <cstdlib>

// Converts colours, UTF-16 text and menu captions into the forms Qt uses, and scales integers with
// rounding. The functions keep no state and don't depend on each other.
QColor QColorFromColorRef(COLORREF c) {
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

COLORREF ColorRefFromQColor(const QColor& c) {
    return RGB(static_cast<BYTE>(c.red()), static_cast<BYTE>(c.green()),
               static_cast<BYTE>(c.blue()));
}

QString QStringFromUtf16(const char16_t* text, int length) {
    if (!text)
        return {};
    // A negative length means the text ends at a zero, so it must then have one.
    if (length < 0) {
        length = 0;
        while (text[length])
            ++length;
    }
    return QString::fromUtf16(text, length);
}

QString StripHotkeyPrefix(const QString& s) {
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            // A doubled ampersand stands for a real one and a single one is dropped, so "&Save &&
            // E&xit" becomes "Save & Exit".
            if (i + 1 < s.size() && s[i + 1] == u'&') {
                out += u'&';
                ++i;
            }
            continue;
        }
        out += s[i];
    }
    return out;
}

int MulDiv(int number, int numerator, int denominator) {
    if (denominator == 0)
        return -1;
    // The product is formed in 64 bits, as it may not fit an int.
    const long long v = static_cast<long long>(number) * numerator;
    // Rounds half away from zero, as Windows does.
    long long q = v / denominator;
    const long long r = v % denominator;
    // 7 * 1 / 2 leaves q = 3 and r = 1, and 2 >= 2 moves q to 4; -7 gives -4.
    if (2 * std::llabs(r) >= std::llabs(static_cast<long long>(denominator)))
        q += ((v < 0) != (denominator < 0)) ? -1 : 1;
    return static_cast<int>(q);
}
