// Text that reaches the runtime from outside (GUID strings, automation arguments given as
// text) must give an error code, never a crash.
#include "platform/com/Guid.h"
#include "platform/com/Variant.h"
#include "platform/text/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    std::u16string wide = text::Utf8ToUtf16(bytes);

    if (!wide.empty() && wide[0] == u'{') { // not a ProgID: no registry look-up
        CLSID clsid;
        CLSIDFromString(wide.c_str(), &clsid);
    }
    IID iid;
    IIDFromString(wide.c_str(), &iid);

    com::Variant text(wide);
    const VARTYPE targets[] = {VT_I1,  VT_UI1,  VT_I2, VT_UI2, VT_I4, VT_UI4,  VT_I8,  VT_UI8,
                               VT_INT, VT_UINT, VT_R4, VT_R8,  VT_CY, VT_BOOL, VT_BSTR};
    for (VARTYPE vt : targets) {
        com::Variant out;
        if (SUCCEEDED(VariantChangeType(&out, &text, 0, vt))) {
            com::Variant back;
            VariantChangeType(&back, &out, VARIANT_ALPHABOOL, VT_BSTR);
        }
    }
    return 0;
}
