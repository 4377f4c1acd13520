/*
 * Packs empty, tiny, repetitive, random and prose inputs, unpacks each with the reader's
 * decompressor, and finally holds the prose to less than half its size.
 */
#include "services/ebookwriters/PalmDoc.h"

#include "services/webdoc/MobiBook.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Whatever goes in comes out of the project's decompressor unchanged, and text shrinks.
TEST(PalmDoc, RoundTripsThroughTheReader) {
    // The fixed seed yields the same bytes on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::string random(4096, '\0');
    for (char& c : random)
        c = static_cast<char>(rng());
    std::string prose;
    while (prose.size() < 4096)
        prose += "The quick brown fox jumps over the lazy dog; Съешь же ещё этих булок. ";
    prose.resize(4096);
    // The length 13 keeps the final zero byte of the escapes case, which a string made from the
    // bare literal would lose.
    const std::vector<std::pair<const char*, std::string>> cases = {
        {"empty", ""},
        {"one byte", "a"},
        {"escapes", std::string("\x01\x08\x80\xBF\xC0\xFF \x40 \x7F \x80\0", 13)},
        {"runs", std::string(4096, 'x')},
        {"spaces before letters", " a b c d e f g h i j k l m n o p q r s t u v w x y z"},
        {"random bytes", random},
        {"prose", prose},
    };
    for (const auto& [name, input] : cases) {
        const std::string packed = ebookwriters::PalmDocCompress(input);
        std::string unpacked;
        // An assertion here ends the test, since comparing the output of a failed unpacking would
        // tell nothing.
        ASSERT_EQ(webdoc::PalmDocDecompress(packed, unpacked, 1 << 20), webdoc::Status::Ok) << name;
        EXPECT_EQ(unpacked, input) << name;
    }
    EXPECT_LT(ebookwriters::PalmDocCompress(prose).size(), prose.size() / 2);
}

} // namespace
