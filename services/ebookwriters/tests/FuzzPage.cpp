// The page reader and both book builders on arbitrary markup; references lead into a folder
// that does not exist, so only the markup is exercised.
#include "services/ebookwriters/Writers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ebookwriters;
    Limits limits;
    limits.maxPageBytes = 1 << 20;
    try {
        PageFolder page(std::string_view(reinterpret_cast<const char*>(data), size),
                        "/nonexistent/ebookwriters-fuzz", limits);
        const Book book = BuildBook(page);
        const BookInfo info{"Title", "Author Name", "en", "2024-01-01"};
        (void)Fb2Text(book, info);
        (void)MobiBytes(book, info);
    } catch (const WriteError&) {
    }
    return 0;
}
