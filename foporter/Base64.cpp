/*
 * Converts between bytes and Base64 text through 24-bit groups: three bytes are packed high byte
 * first and cut into four 6-bit indexes, and decoding reverses this. Value is the inverse of
 * kAlphabet, so the two must change together. No state is kept between calls. When decoding fails,
 * the output may already hold the groups before the bad character, so it is meaningful only after
 * a true result.
 */
#include "foporter/Base64.h"

namespace foporter {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return -1;
}

} // namespace

std::string Base64Encode(const uint8_t* data, size_t length, bool lineBreaks) {
    std::string out;
    // Rounds up, so 4 bytes take two groups and 8 characters.
    size_t groups = (length + 2) / 3;
    out.reserve(groups * 4 + (lineBreaks ? (length / 57 + 1) * 2 : 0));
    for (size_t i = 0; i < length; i += 3) {
        uint32_t v = uint32_t(data[i]) << 16;
        // Bytes left, counting this one; in a short last group the missing bytes stay zero in v.
        size_t n = length - i;
        if (n > 1) {
            v |= uint32_t(data[i + 1]) << 8;
        }
        if (n > 2) {
            v |= data[i + 2];
        }
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        // The single byte 0x4D gives indexes 19 and 16 and then two signs of padding: "TQ==".
        out += n > 1 ? kAlphabet[(v >> 6) & 63] : '=';
        out += n > 2 ? kAlphabet[v & 63] : '=';
        // 57 input bytes make one 76-character line.
        if (lineBreaks && n >= 3 && (i + 3) % 57 == 0) {
            out += "\r\n";
        }
    }
    return out;
}

bool Base64Decode(std::string_view text, std::vector<uint8_t>& out) {
    out.clear();
    out.reserve(text.size() / 4 * 3);
    uint32_t acc = 0;
    int have = 0;
    int padding = 0;
    bool finished = false;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ' || c == '\t') {
            continue;
        }
        // Nothing but white space may follow the padding.
        if (finished) {
            return false;
        }
        if (c == '=') {
            // Padding only completes a group of two or three characters.
            if (have + padding < 2) {
                return false;
            }
            ++padding;
            if (have + padding == 4) {
                if (have == 2) {
                    // Two characters carry 12 bits, of which the low 4 are filler: "TQ" gives
                    // 1232, and 1232 >> 4 is 77, or 0x4D.
                    out.push_back(uint8_t(acc >> 4));
                } else {
                    // Three characters carry 18 bits: two bytes and 2 bits of filler.
                    out.push_back(uint8_t(acc >> 10));
                    out.push_back(uint8_t(acc >> 2));
                }
                acc = 0;
                have = 0;
                padding = 0;
                finished = true;
            }
            continue;
        }
        int v = Value(c);
        // Once padding has begun, only more padding may complete the group, so "TQ=A" fails.
        if (v < 0 || padding) {
            return false;
        }
        acc = (acc << 6) | uint32_t(v);
        if (++have == 4) {
            out.push_back(uint8_t(acc >> 16));
            out.push_back(uint8_t(acc >> 8));
            out.push_back(uint8_t(acc));
            acc = 0;
            have = 0;
        }
    }
    // The text ended inside the padding, as in "TQ=".
    if (padding) {
        return false;
    }
    // Unpadded tails of two or three characters are accepted.
    if (have == 1) {
        // One character holds 6 bits, too few for a byte.
        return false;
    }
    if (have == 2) {
        out.push_back(uint8_t(acc >> 4));
    } else if (have == 3) {
        out.push_back(uint8_t(acc >> 10));
        out.push_back(uint8_t(acc >> 2));
    }
    return true;
}

} // namespace foporter
