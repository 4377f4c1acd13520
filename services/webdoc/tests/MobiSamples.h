// Small MOBI books written in memory (a Palm database with PalmDOC-compressed text records),
// for the tests of every layer that reads them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mobi_samples {

struct Spec {
    std::string text; // markup in the book's encoding
    unsigned encoding = 65001;
    unsigned compression = 2; // 2 compresses; any other value stores the text as it is
    unsigned encryption = 0;
    std::string fullName = "Sample Book";
    std::string exthTitle, exthAuthor; // no EXTH block when both are empty
    std::vector<std::string> pictures; // records after the text, the first one is recindex 1
    size_t chunk = 4096;               // text bytes per record
    uint16_t extraFlags = 3;           // multibyte overlap and one three-byte trailing entry
    std::string type = "BOOKMOBI";     // "TEXtREAd": plain PalmDOC, no MOBI header
    size_t firstFlowEnd = 0; // a newer book whose text flow ends here, the rest a style flow
};

inline void Put16(std::string& s, size_t at, uint32_t v) {
    s[at] = static_cast<char>(v >> 8);
    s[at + 1] = static_cast<char>(v);
}
inline void Put32(std::string& s, size_t at, uint32_t v) {
    Put16(s, at, v >> 16);
    Put16(s, at + 2, v & 0xFFFF);
}
inline std::string Be32(uint32_t v) {
    std::string s(4, '\0');
    Put32(s, 0, v);
    return s;
}

// Greedy PalmDOC compression: back references, space + character pairs, literals and escaped
// runs of up to eight bytes.
inline std::string PalmDocCompress(std::string_view in) {
    std::string out;
    const size_t n = in.size();
    auto plain = [](unsigned char c) { return c == 0 || (c >= 0x09 && c <= 0x7F); };
    for (size_t i = 0; i < n;) {
        size_t bestLen = 0, bestDist = 0;
        for (size_t dist = 1; dist <= std::min<size_t>(i, 2047); ++dist) {
            size_t len = 0;
            while (len < 10 && i + len < n && in[i + len] == in[i + len - dist])
                ++len;
            if (len > bestLen)
                bestLen = len, bestDist = dist;
        }
        if (bestLen >= 3) {
            const unsigned code = 0x8000 | unsigned(bestDist) << 3 | unsigned(bestLen - 3);
            out += static_cast<char>(code >> 8);
            out += static_cast<char>(code & 0xFF);
            i += bestLen;
            continue;
        }
        const auto c = static_cast<unsigned char>(in[i]);
        if (c == ' ' && i + 1 < n && static_cast<unsigned char>(in[i + 1]) >= 0x40 &&
            static_cast<unsigned char>(in[i + 1]) <= 0x7F) {
            out += static_cast<char>(static_cast<unsigned char>(in[i + 1]) ^ 0x80);
            i += 2;
            continue;
        }
        if (plain(c)) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        size_t count = 1;
        while (count < 8 && i + count < n && !plain(static_cast<unsigned char>(in[i + count])))
            ++count;
        out += static_cast<char>(count);
        out.append(in.substr(i, count));
        i += count;
    }
    return out;
}

inline std::string MakeMobi(const Spec& spec) {
    const bool mobi = spec.type == "BOOKMOBI";
    std::vector<std::string> records;

    std::vector<std::string> text;
    for (size_t pos = 0; pos < spec.text.size(); pos += spec.chunk) {
        const std::string_view part = std::string_view(spec.text).substr(pos, spec.chunk);
        std::string rec = spec.compression == 2 ? PalmDocCompress(part) : std::string(part);
        if (spec.extraFlags & 1) {
            // The rest of a character cut at the record's end, repeated after the text.
            std::string overlap;
            for (size_t k = pos + spec.chunk;
                 k < spec.text.size() && overlap.size() < 3 &&
                 (static_cast<unsigned char>(spec.text[k]) & 0xC0) == 0x80;
                 ++k)
                overlap += spec.text[k];
            rec += overlap;
            rec += static_cast<char>(overlap.size());
        }
        if (spec.extraFlags & 2)
            rec += "\xAA\xBB\x83";
        text.push_back(rec);
    }

    std::string exth;
    if (!spec.exthTitle.empty() || !spec.exthAuthor.empty()) {
        std::string entries;
        uint32_t count = 0;
        for (auto [type, value] : {std::pair{100u, spec.exthAuthor}, {503u, spec.exthTitle}})
            if (!value.empty()) {
                entries += Be32(type) + Be32(static_cast<uint32_t>(value.size() + 8)) + value;
                ++count;
            }
        while (entries.size() % 4)
            entries += '\0';
        exth = "EXTH" + Be32(static_cast<uint32_t>(entries.size() + 12)) + Be32(count) + entries;
    }

    const uint32_t firstImage =
        spec.pictures.empty() ? 0xFFFFFFFF : static_cast<uint32_t>(1 + text.size());
    const uint32_t flowTable = static_cast<uint32_t>(1 + text.size() + spec.pictures.size());
    std::string rec0(mobi ? 0xF8 : 16, '\0');
    Put16(rec0, 0, spec.compression);
    Put32(rec0, 4, static_cast<uint32_t>(spec.text.size()));
    Put16(rec0, 8, static_cast<uint32_t>(text.size()));
    Put16(rec0, 10, 4096);
    Put16(rec0, 12, spec.encryption);
    if (mobi) {
        rec0.replace(16, 4, "MOBI");
        Put32(rec0, 20, 0xE8);
        Put32(rec0, 24, 2);
        Put32(rec0, 28, spec.encoding);
        Put32(rec0, 36, spec.firstFlowEnd ? 8 : 6);
        Put32(rec0, 0xC0, spec.firstFlowEnd ? flowTable : 0xFFFFFFFF);
        for (size_t at = 40; at < 80; at += 4)
            Put32(rec0, at, 0xFFFFFFFF);
        Put32(rec0, 80, static_cast<uint32_t>(1 + text.size()));
        Put32(rec0, 84, static_cast<uint32_t>(0xF8 + exth.size()));
        Put32(rec0, 88, static_cast<uint32_t>(spec.fullName.size()));
        Put32(rec0, 108, firstImage);
        Put32(rec0, 128, exth.empty() ? 0 : 0x40);
        Put16(rec0, 0xF2, spec.extraFlags);
        Put32(rec0, 0xF4, 0xFFFFFFFF);
        rec0 += exth + spec.fullName + std::string(2, '\0');
    }
    records.push_back(rec0);
    records.insert(records.end(), text.begin(), text.end());
    records.insert(records.end(), spec.pictures.begin(), spec.pictures.end());
    if (spec.firstFlowEnd)
        records.push_back("FDST" + Be32(12) + Be32(2) + Be32(0) +
                          Be32(static_cast<uint32_t>(spec.firstFlowEnd)) +
                          Be32(static_cast<uint32_t>(spec.firstFlowEnd)) +
                          Be32(static_cast<uint32_t>(spec.text.size())));

    std::string db(78, '\0');
    db.replace(0, 6, "sample");
    db.replace(60, 8, spec.type);
    Put16(db, 76, static_cast<uint32_t>(records.size()));
    uint32_t offset = static_cast<uint32_t>(78 + records.size() * 8 + 2);
    for (size_t i = 0; i < records.size(); ++i) {
        db += Be32(offset) + Be32(static_cast<uint32_t>(2 * i));
        offset += static_cast<uint32_t>(records[i].size());
    }
    db += std::string(2, '\0');
    for (const std::string& r : records)
        db += r;
    return db;
}

// Offset of record `index` in a database MakeMobi wrote.
inline size_t RecordOffset(const std::string& db, size_t index) {
    const size_t at = 78 + index * 8;
    return size_t(static_cast<unsigned char>(db[at])) << 24 |
           size_t(static_cast<unsigned char>(db[at + 1])) << 16 |
           size_t(static_cast<unsigned char>(db[at + 2])) << 8 |
           static_cast<unsigned char>(db[at + 3]);
}

inline const char kGifBytes[] = "GIF89a\x01\0\x01\0\x80\0\0\xff\0\0\0\0\0,\0\0\0\0\x01\0\x01\0\0"
                                "\x02\x02\x44\x01\0;";
inline const std::string kGif(kGifBytes, sizeof kGifBytes - 1);

// A two-chapter UTF-8 book: a contents link to chapter two, a page break between the
// chapters, two pictures (`png` is the first), EXTH title and author, text records cut
// inside a character, and active content that must not come through.
inline Spec Book(const std::string& png) {
    Spec s;
    s.text = "<html><head><guide><reference type=\"toc\" title=\"Contents\" filepos=0000000000 />"
             "</guide></head><body>\n"
             "<p>Contents: <a filepos=@@@@@@@@@@>Chapter Two</a></p>\n"
             "<p>Chapter One: na\xC3\xAFve caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9\x65 "
             "\xE2\x80\x94 d\xC3\xA9j\xC3\xA0 vu, \xC3\xA7\x61 va.</p>\n"
             "<p><img recindex=\"00001\" width=\"10\"/></p>\n"
             "<mbp:pagebreak/>\n"
             "<p id=\"two\">Chapter Two starts here.</p>\n"
             "<p>Picture <img recindex=\"00002\"> and <a href=\"javascript:alert(1)\">bad link</a>"
             "<script>alert(2)</script></p>\n"
             "</body></html>";
    const size_t target = s.text.find("<p id=\"two\">");
    std::string digits = std::to_string(target);
    s.text.replace(s.text.find("@@@@@@@@@@"), 10, std::string(10 - digits.size(), '0') + digits);
    s.exthTitle = "Two Rivers";
    s.exthAuthor = "Anna Kalm";
    s.pictures = {png, kGif};
    // Records of a size that cuts a character, so the overlap bytes matter.
    for (s.chunk = 40; s.chunk < 200; ++s.chunk) {
        bool cut = false;
        for (size_t k = s.chunk; k < s.text.size(); k += s.chunk)
            cut |= (static_cast<unsigned char>(s.text[k]) & 0xC0) == 0x80;
        if (cut)
            break;
    }
    return s;
}

} // namespace mobi_samples
