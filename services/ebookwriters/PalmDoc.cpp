/*
 * Encodes one record in a single greedy pass. At each position it tries, in this order, a
 * back-reference to earlier input, a space folded into the next character, a byte copied as it is,
 * and a counted run of the bytes left over. Whichever form is chosen, the input positions it
 * covers enter the hash chains before the pass moves on, so later matches can start at them.
 */
#include "services/ebookwriters/PalmDoc.h"

#include <array>
#include <cstdint>
#include <vector>

namespace ebookwriters {

std::string PalmDocCompress(std::string_view in) {
    constexpr size_t kWindow = 2047, kMinMatch = 3, kMaxMatch = 10, kChain = 64;
    const size_t n = in.size();
    std::string out;
    out.reserve(n);
    // Chains of earlier positions with the same three bytes.
    std::array<int, 4096> head;
    head.fill(-1);
    std::vector<int> prev(n, -1);
    auto hash = [&](size_t i) {
        return (static_cast<uint8_t>(in[i]) * 33u * 33u + static_cast<uint8_t>(in[i + 1]) * 33u +
                static_cast<uint8_t>(in[i + 2])) &
               4095u;
    };
    auto insert = [&](size_t i) {
        // The last two positions have no full triple to hash.
        if (i + kMinMatch > n)
            return;
        const unsigned h = hash(i);
        prev[i] = head[h];
        head[h] = static_cast<int>(i);
    };
    auto plain = [](uint8_t c) { return c == 0 || (c >= 0x09 && c <= 0x7F); };

    for (size_t i = 0; i < n;) {
        size_t bestLength = 0, bestDistance = 0;
        if (i + kMinMatch <= n) {
            size_t tries = 0;
            // Positions only get older along a chain, so the first one beyond the window ends the
            // search. Bytes are still compared, since different triples can share a bucket.
            for (int p = head[hash(i)]; p >= 0 && tries < kChain; p = prev[p], ++tries) {
                const size_t distance = i - static_cast<size_t>(p);
                if (distance > kWindow)
                    break;
                size_t length = 0;
                while (length < kMaxMatch && i + length < n &&
                       in[static_cast<size_t>(p) + length] == in[i + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestDistance = distance;
                    if (length == kMaxMatch)
                        break;
                }
            }
        }
        if (bestLength >= kMinMatch) {
            // Distance fits 11 bits and length minus 3 fits 3 bits: distance 5 and length 4 give
            // 0x8029, written high byte first.
            const unsigned pair = 0x8000u | static_cast<unsigned>(bestDistance << 3) |
                                  static_cast<unsigned>(bestLength - kMinMatch);
            out += static_cast<char>(pair >> 8);
            out += static_cast<char>(pair & 0xFF);
            for (size_t k = 0; k < bestLength; ++k)
                insert(i + k);
            i += bestLength;
            continue;
        }
        const auto c = static_cast<uint8_t>(in[i]);
        if (c == ' ' && i + 1 < n && static_cast<uint8_t>(in[i + 1]) >= 0x40 &&
            static_cast<uint8_t>(in[i + 1]) <= 0x7F) {
            // The set top bit stands for the space: a space and 'a' (0x61) become 0xE1.
            out += static_cast<char>(static_cast<uint8_t>(in[i + 1]) ^ 0x80);
            insert(i);
            insert(i + 1);
            i += 2;
            continue;
        }
        if (plain(c)) {
            out += static_cast<char>(c);
            insert(i);
            ++i;
            continue;
        }
        // Bytes the scheme cannot write as they are go as a counted run of up to eight.
        size_t run = 1;
        while (run < 8 && i + run < n && !plain(static_cast<uint8_t>(in[i + run])))
            ++run;
        // Counts 1 to 8 are values plain() rejects, so no literal looks like one.
        out += static_cast<char>(run);
        out.append(in.substr(i, run));
        for (size_t k = 0; k < run; ++k)
            insert(i + k);
        i += run;
    }
    return out;
}

} // namespace ebookwriters
