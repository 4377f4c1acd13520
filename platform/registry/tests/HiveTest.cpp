/*
 * Checks the hive text parser, the writer and the key tree between them, all in memory. ParseHive
 * fills a HiveKey tree from text and SerializeHive turns a tree back into text. The root name is
 * passed to both separately, so the root HiveKey stands for that name and its children are the
 * next path parts. Good and damaged text is parsed first, then a hand-built tree goes through both
 * directions and is compared with SameAs.
 */
#include "platform/registry/Hive.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace registry;

namespace {

// Copies the four bytes in the machine's own order, as type 4 data is held; 42 becomes 2A 00 00 00
// on a little-endian machine.
std::string Dword(uint32_t v) {
    return std::string(reinterpret_cast<const char*>(&v), 4);
}

} // namespace

TEST(HiveParse, ReadsHandWrittenExport) {
    // Starts with a UTF-8 byte order mark and uses CRLF line ends. Blob runs over two lines
    // through a trailing backslash, and the indent of its second line must not reach the data.
    const std::string text = "\xEF\xBB\xBF"
                             "Windows Registry Editor Version 5.00\r\n"
                             "\r\n"
                             "; a comment\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Dravemont\\Paperwick]\r\n"
                             "@=\"default\"\r\n"
                             "\"Path\"=\"C:\\\\Books\\\\\\\"new\\\"\"\r\n"
                             "\"Count\"=dword:0000002A\r\n"
                             "\"Blob\"=hex:01,02,\\\r\n"
                             "  03,ff\r\n"
                             "\"Expand\"=hex(2):25,48,25,00\r\n"
                             "\"List\"=hex(7):61,00,62,00,00\r\n"
                             "\"Gone\"=\"x\"\r\n"
                             "\"Gone\"=-\r\n"
                             "\"Empty\"=hex:\r\n"
                             "\r\n"
                             "[hkey_current_user\\software\\Other]\r\n"
                             "[-HKEY_CURRENT_USER\\Software\\Other]\r\n";
    HiveKey root;
    std::string error;
    ASSERT_TRUE(ParseHive(text, "HKEY_CURRENT_USER", root, &error)) << error;
    const HiveKey* software = root.Child("SOFTWARE");
    ASSERT_NE(software, nullptr);
    EXPECT_EQ(software->Name(), "Software");
    EXPECT_EQ(software->Children().size(), 1u); // Other was deleted again
    const HiveKey* key = software->Child("dravemont")->Child("paperwick");
    ASSERT_NE(key, nullptr);
    // The default value, Path, Count, Blob, Expand, List and Empty make seven; Gone was set and
    // then removed by its =- line.
    ASSERT_EQ(key->Values().size(), 7u);
    EXPECT_EQ(key->FindValue("")->data, "default");
    EXPECT_EQ(key->FindValue("path")->data, "C:\\Books\\\"new\"");
    EXPECT_EQ(*key->FindValue("Count"), (HiveValue{"Count", 4, Dword(42)}));
    EXPECT_EQ(key->FindValue("Blob")->data, std::string("\x01\x02\x03\xff", 4));
    // Type 2 is text, so the closing 00 of 25,48,25,00 is dropped on reading, while the type 7
    // list below keeps all five bytes with both closing NULs.
    EXPECT_EQ(*key->FindValue("Expand"), (HiveValue{"Expand", 2, "%H%"}));
    EXPECT_EQ(key->FindValue("List")->data, std::string("a\0b\0\0", 5));
    EXPECT_EQ(key->FindValue("Gone"), nullptr);
    EXPECT_EQ(*key->FindValue("Empty"), (HiveValue{"Empty", 3, ""}));
}

TEST(HiveParse, AcceptsUtf16AndOldHeaderAndEmptyText) {
    const std::string utf8 = "REGEDIT4\n[HKEY_USERS\\K]\n\"N\"=\"\xD0\x96\"\n";
    std::string utf16 = "\xFF\xFE";
    // Each UTF-16 unit goes out low byte first to match the FF FE mark: U+0416 is written as 16 04
    // and has to come back as the UTF-8 bytes D0 96.
    for (char16_t c : std::u16string(u"Windows Registry Editor Version 5.00\r\n"
                                     u"[HKEY_USERS\\K]\r\n\"N\"=\"\u0416\"\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    for (const std::string& text : {utf8, utf16}) {
        HiveKey root;
        std::string error;
        ASSERT_TRUE(ParseHive(text, "HKEY_USERS", root, &error)) << error;
        ASSERT_NE(root.Child("k"), nullptr);
        EXPECT_EQ(root.Child("k")->FindValue("n")->data, "\xD0\x96");
    }
    // Blank text needs no version line and gives an empty hive. The null error pointer shows that
    // the message is optional.
    for (const char* text : {"", "\n\n", "  \r\n"}) {
        HiveKey root;
        EXPECT_TRUE(ParseHive(text, "HKEY_USERS", root, nullptr));
        EXPECT_TRUE(root.Children().empty());
    }
}

TEST(HiveParse, RejectsDamagedText) {
    const std::string v = "Windows Registry Editor Version 5.00\n";
    struct Case {
        std::string text;
        int line;
    } cases[] = {
        {"garbage\n", 1},
        {"[HKEY_CURRENT_USER\\A]\n", 1}, // no version line
        {v + "[HKEY_CURRENT_USER\\A\n", 2},
        {v + "[HKEY_LOCAL_MACHINE\\A]\n", 2},
        {v + "[HKEY_CURRENT_USER\\\\A]\n", 2},
        {v + "[HKEY_CURRENT_USER\\A\\]\n", 2},
        {v + "\"N\"=\"x\"\n", 2},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=dword:123456789\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=dword:12g4\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=dword:\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=hex:zz\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=hex:123\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=hex:01,,02\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=hex(:01\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=hex(123456789):01\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"\"x\"\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N=\"x\"\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=\"x\" tail\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=text\n", 3},
        {v + "[HKEY_CURRENT_USER]\nloose words\n", 3},
        {v + "[HKEY_CURRENT_USER]\n\"N\"=hex:01,\\\n  zz\n", 4},
        {v + std::string("[HKEY_CURRENT_USER]\n\"N\"=\"a\0b\"\n", 30), 0},
    };
    for (const auto& c : cases) {
        HiveKey root;
        std::string error;
        EXPECT_FALSE(ParseHive(c.text, "HKEY_CURRENT_USER", root, &error)) << c.text;
        EXPECT_EQ(error.rfind("line " + std::to_string(c.line) + ":", 0), 0u)
            << c.text << " -> " << error;
    }
}

TEST(HiveSerialize, RoundTripsAwkwardNamesAndData) {
    HiveKey root;
    root.SetValue("", 1, "root default");
    // One name ends in a space and the other holds brackets and quotes, so the reader can't trim
    // names or end a header at the first ].
    HiveKey* k = root.AddChild("Spaced Name ")->AddChild("Br]ack[ets \"q\"");
    k->SetValue("quote\"back\\slash", 1, "C:\\dir\\\"x\"");
    k->SetValue("control", 1, "line1\nline2\ttab");
    k->SetValue("latin1", 1, std::string("\xE9t\xE9"));
    k->SetValue("utf8", 1, "\xD0\x9F\xD1\x80\xD0\xB8");
    k->SetValue("expand", 2, "%TEMP%/x");
    k->SetValue("odd dword", 4, "\x01\x02");
    k->SetValue("dword", 4, Dword(0xDEADBEEF));
    // 300 bytes at three characters each, as in "5a,", need about 900 characters, so the writer
    // has to wrap them to stay within the 80 checked below.
    k->SetValue("big", 3, std::string(300, '\x5A'));
    k->SetValue("none", 0, "");
    k->SetValue("qword", 11, std::string("\x01\0\0\0\0\0\0\x80", 8));
    k->SetValue("custom", 0x12345, "\x00\x01");
    root.AddChild("Empty");

    const std::string text = SerializeHive(root, "HKEY_LOCAL_MACHINE");
    EXPECT_NE(text.find("\"dword\"=dword:deadbeef\n"), std::string::npos) << text;
    EXPECT_NE(text.find("[HKEY_LOCAL_MACHINE\\Empty]\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\"utf8\"=\"\xD0\x9F\xD1\x80\xD0\xB8\"\n"), std::string::npos) << text;
    for (size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        EXPECT_LE(end - start, 80u) << text.substr(start, end - start);

    HiveKey back;
    std::string error;
    ASSERT_TRUE(ParseHive(text, "HKEY_LOCAL_MACHINE", back, &error)) << error << "\n" << text;
    EXPECT_TRUE(back.SameAs(root)) << text << "\n---\n"
                                   << SerializeHive(back, "HKEY_LOCAL_MACHINE");
}

TEST(HiveKey, NamesCompareWithoutCaseAndKeepSpelling) {
    HiveKey root;
    bool created = false;
    HiveKey* a = root.AddChild("MixedCase", &created);
    EXPECT_TRUE(created);
    EXPECT_EQ(root.AddChild("MIXEDCASE", &created), a);
    EXPECT_FALSE(created);
    EXPECT_EQ(a->Name(), "MixedCase");
    // SetValue returns whether anything changed: the same type and data under another case gives
    // false.
    EXPECT_TRUE(a->SetValue("Value", 1, "a"));
    EXPECT_FALSE(a->SetValue("VALUE", 1, "a"));
    EXPECT_TRUE(a->SetValue("VALUE", 1, "b"));
    ASSERT_EQ(a->Values().size(), 1u);
    EXPECT_EQ(a->Values()[0], (HiveValue{"Value", 1, "b"}));
    a->SetValue("second", 1, "c");
    EXPECT_TRUE(a->RemoveValue("value"));
    EXPECT_EQ(a->FindValue("SECOND")->data, "c");
    EXPECT_TRUE(root.RemoveChild("mixedcase"));
    EXPECT_TRUE(root.Children().empty());
}
