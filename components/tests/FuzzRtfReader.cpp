/*
 * Feeds arbitrary bytes to the RTF parser through a text target that draws nothing, so no canvas
 * is needed. Parser and target are built anew on each call, so neither carries state to the next
 * input.
 */
#include "components/RtfParser.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {
class NullTarget : public RtfTextTarget {
public:
    int LineWidth() override { return 300; }
    // At 6 units a byte against a line of 300, text longer than 50 bytes is too wide for one line.
    int TextWidth(const std::string& t) override { return static_cast<int>(t.size()) * 6; }
    int TextHeight(const std::string&) override { return 12; }
    void TextOut(int, int, const std::string&) override {}
    int FontCharset() override { return 0; }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    RFTParser parser;
    NullTarget target;
    char charset = 0;
    parser.ParseText(std::string_view(reinterpret_cast<const char*>(data), size), &target,
                     &charset);
    return 0;
}
