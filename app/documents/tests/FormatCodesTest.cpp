/*
 * Pins down the numeric format codes and the helpers built on them, so a changed code or table
 * entry fails here first. The tests go from single codes (extension, description key) to the bit
 * set that holds many codes, then to the sets of sources accepted for each target. The XML
 * escaping helper is checked alongside them, for both narrow and UTF-16 text. The tests share no
 * state and can run in any order.
 */
#include "app/documents/FormatCodes.h"
#include "app/documents/EscapeXml.h"

#include <gtest/gtest.h>

namespace {

// An unknown code answers an empty string, not an error. Gaps between valid codes (514), codes
// past the set's range (2049) and negative ones are all covered.
TEST(FormatCodes, ExtensionOfEveryCode) {
    const struct {
        int code;
        const char* ext;
    } table[] = {
        {65, ".docx"},   {66, ".doc"},   {67, ".odt"},   {68, ".rtf"},   {69, ".txt"},
        {70, ".html"},   {71, ".mht"},   {72, ".epub"},  {73, ".fb2"},   {74, ".mobi"},
        {129, ".pptx"},  {130, ".ppt"},  {131, ""},      {257, ".xlsx"}, {258, ".xls"},
        {513, ".pdf"},   {515, ".djvu"}, {516, ".xps"},  {1024, ".jpg"}, {1025, ".jpg"},
        {1026, ".tiff"}, {1028, ".gif"}, {1029, ".png"}, {1030, ""},     {0, ""},
        {514, ""},       {-1, ""},       {2049, ""},
    };
    for (const auto& row : table)
        EXPECT_EQ(GetFormatExtension(static_cast<SHORT>(row.code)), row.ext) << row.code;
}

// The description table is narrower than the extension table: 1024 has ".jpg" and 129 has ".pptx",
// yet both answer the unknown key.
TEST(FormatCodes, DescriptionKeys) {
    EXPECT_STREQ(GetFormatDescriptionKey(513), "DescFormatPDF");
    EXPECT_STREQ(GetFormatDescriptionKey(70), "DescFormatHTM");
    EXPECT_STREQ(GetFormatDescriptionKey(1025), "DescFormatJPG");
    EXPECT_STREQ(GetFormatDescriptionKey(1024), "DescFormatUnknown");
    EXPECT_STREQ(GetFormatDescriptionKey(129), "DescFormatUnknown");
}

TEST(FormatCodes, SetBitsFollowTheByteLayout) {
    // The braces zero the set, so the byte checks below see just the bits put in here. A code
    // lives in byte code / 8, bit code % 8: 513 = 64 * 8 + 1 gives 0x02 in byte 64.
    TFormatSet set{};
    FormatSetInclude(set, 0);
    FormatSetInclude(set, 513);  // byte 64, bit 1
    FormatSetInclude(set, 1030); // byte 128, bit 6
    FormatSetInclude(set, 1031); // outside: ignored, no write past the end
    FormatSetInclude(set, -3);
    EXPECT_EQ(set[0], 0x01);
    EXPECT_EQ(set[64], 0x02);
    EXPECT_EQ(set[128], 0x40);
    EXPECT_TRUE(FormatSetContains(set, 513));
    EXPECT_FALSE(FormatSetContains(set, 512));
    EXPECT_TRUE(FormatSetContains(set, 1030));
    // A null set contains nothing, so the lookup must test the pointer before it reads a byte.
    EXPECT_FALSE(FormatSetContains(nullptr, 513));

    TFormatSet full;
    // With each bit set, only a range check on the code can make the lookup answer false.
    full.fill(0xFF);
    EXPECT_TRUE(FormatSetContains(full, 1030));
    EXPECT_FALSE(FormatSetContains(full, 1031)); // bit 7 of the last byte is not a code
    EXPECT_FALSE(FormatSetContains(full, -1));
    // 65 and 66 share byte 8 (bits 1 and 2), so removing one must leave its neighbour alone.
    FormatSetExclude(full, 66);
    EXPECT_FALSE(FormatSetContains(full, 66));
    EXPECT_TRUE(FormatSetContains(full, 65));
}

TEST(EscapeXml, EveryReservedCharacterOnce) {
    EXPECT_EQ(EscapeXml(std::string_view("a&b<c>d\"e'f")), "a&amp;b&lt;c&gt;d&quot;e&apos;f");
    // The ampersand goes first, so an escape already in the text is escaped again.
    EXPECT_EQ(EscapeXml(std::string_view("&amp;")), "&amp;amp;");
    // The UTF-16 overload replaces the reserved character and passes other characters through
    // unchanged.
    EXPECT_EQ(EscapeXml(std::u16string_view(u"\u00e9<\u4e2d")), u"\u00e9&lt;\u4e2d");
    EXPECT_EQ(EscapeXml(std::string_view("")), "");
}

} // namespace

// The window's accepted sets: documents take 14 sources, text 13, e-books and PDF 17,
// pictures 16; 229 pairs in all.
TEST(FormatCodes, AcceptedSourceSets) {
    const struct {
        int target;
        int count;
    } table[] = {{fcDOCX, 14}, {fcDOC, 14},  {fcODT, 14},  {fcRTF, 14}, {fcHTML, 14},
                 {fcMHT, 14},  {fcTXT, 13},  {fcEPUB, 17}, {fcFB2, 17}, {fcMOBI, 17},
                 {fcPDF, 17},  {fcJPEG, 16}, {fcTIFF, 16}, {fcGIF, 16}, {fcPNG, 16}};
    // 6 * 14 + 13 + 4 * 17 + 4 * 16 = 229; a change to one row's count must change this total too.
    int pairs = 0;
    for (const auto& row : table) {
        const TFormatSet set = AcceptedSourceSet(static_cast<SHORT>(row.target));
        int n = 0;
        // The upper bound is inclusive, because kMaxFormatCode is itself a code. Each hit adds 1.
        for (int code = 0; code <= kMaxFormatCode; ++code)
            n += FormatSetContains(set, code);
        EXPECT_EQ(n, row.count) << row.target;
        pairs += n;
    }
    EXPECT_EQ(pairs, 229);
    EXPECT_FALSE(FormatSetContains(AcceptedSourceSet(fcTXT), fcTIFF));
    EXPECT_FALSE(FormatSetContains(AcceptedSourceSet(fcPNG), fcTIFF));
    EXPECT_TRUE(FormatSetContains(AcceptedSourceSet(fcEPUB), fcPPT));
    // 1024 has an extension but is not a conversion target, so its accepted set is empty.
    EXPECT_EQ(AcceptedSourceSet(1024), TFormatSet{});
}
