// Any bytes given to loadXML, or read by load with the encoding they declare, give a document
// or a parse error, never a crash; the fast UTF-8 serialiser writes what libxml2 writes.
#include "platform/xml/XmlDom.h"
#include "platform/xml/XmlInternal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void Exercise(const MSXML2::IXMLDOMDocumentPtr& doc) {
    (void)doc->xml();
    (void)doc->text();
    (void)doc->selectNodes("//*");
    xmlDocPtr raw = MSXML2::DomAccess::StateOf(doc.get()).doc;
    std::string fast;
    if (xml::detail::SerializeUtf8(raw, fast) &&
        fast != xml::detail::SerializeDocument(raw, "UTF-8"))
        __builtin_trap();
    try {
        (void)doc->saveToString(); // raises for an encoding the system lacks
    } catch (const xml::XmlError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    MSXML2::IXMLDOMDocumentPtr doc = MSXML2::CreateDOMDocument();
    if (doc->loadXML(bytes))
        Exercise(doc);
    else
        (void)doc->parseError()->reason();

    // The file path: byte-order marks and declared encodings (iconv) come into play.
    static int fd = memfd_create("fuzz_xml_load", 0);
    if (fd >= 0 && ftruncate(fd, 0) == 0 &&
        pwrite(fd, data, size, 0) == static_cast<ssize_t>(size)) {
        MSXML2::IXMLDOMDocumentPtr file = MSXML2::CreateDOMDocument();
        if (file->load("/proc/self/fd/" + std::to_string(fd)))
            Exercise(file);
    }
    return 0;
}
