// Any page from outside goes through the remote-reference filter before an engine reads it.
#include "services/conversion/WebPage.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    conversion::NeutraliseRemote(html);
    conversion::NeutraliseRemoteCss(html);
    return 0;
}
