/*
 * Raises the layer's failures as exceptions, prepares libxml2 for the calling thread, and converts
 * strings between UTF-8 and UTF-16.
 */
#include "platform/xml/XmlError.h"

#include "platform/text/Text.h"
#include "platform/xml/XmlInternal.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

#include <mutex>

namespace xml {

void ThrowXmlError(HRESULT hr, const std::string& what) {
    throw XmlError(hr, what);
}

namespace detail {

namespace {
void SilentGeneric(void*, const char*, ...) {}
void SilentStructured(void*, xmlErrorPtr) {}
} // namespace

void EnsureLibxml() {
    static std::once_flag once;
    std::call_once(once, [] { xmlInitParser(); });
    // libxml2 keeps its error handlers per thread.
    thread_local bool silenced = false;
    // The handlers set here cover the calling thread alone, so each thread has to pass through
    // this function itself; later calls on it skip the setup.
    if (!silenced) {
        xmlSetGenericErrorFunc(nullptr, SilentGeneric);
        xmlSetStructuredErrorFunc(nullptr, SilentStructured);
        silenced = true;
    }
}

std::string ToUtf8(std::u16string_view s) {
    return text::Utf16ToUtf8(s);
}
std::u16string ToUtf16(std::string_view s) {
    return text::Utf8ToUtf16(s);
}
// Null gives an empty string, so callers cannot tell a missing value from an empty one.
std::u16string ToUtf16(const xmlChar* s) {
    return s ? text::Utf8ToUtf16(reinterpret_cast<const char*>(s)) : std::u16string();
}

} // namespace detail
} // namespace xml
