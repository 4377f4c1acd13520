/*
 * Supplies the steps for protecting data with a session key: drawing random key bytes, wrapping
 * short data with modular arithmetic, and enciphering longer data with CBlowfish inside Base64
 * text. WrapBytes and UnwrapBytes share TransformChunks and differ only in the operation they pass
 * to it. EncipherBytes and DecipherBytes build a cipher for each call, so no key stays behind in
 * shared state. DecipheredText and Utf16LeBytes convert between the bytes and UTF-16 text.
 */
#include "foporter/Encipherment.h"

#include "foporter/Base64.h"
#include "foporter/Blowfish.h"
#include "platform/text/Text.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace foporter {

namespace {} // namespace

// Either source may deliver fewer bytes than asked for, so out and n move forward together until
// nothing is left. The fallback continues from the same position.
bool SecureRandomBytes(uint8_t* out, size_t n) {
    while (n > 0) {
        ssize_t got = getrandom(out, n, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Kernels without getrandom: the device gives the same source.
            int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                return false;
            }
            while (n > 0) {
                ssize_t r = read(fd, out, n);
                if (r < 0 && errno == EINTR) {
                    continue;
                }
                // End of file counts as failure too; retrying it would loop for ever.
                if (r <= 0) {
                    close(fd);
                    return false;
                }
                out += r;
                n -= size_t(r);
            }
            close(fd);
            return true;
        }
        out += got;
        n -= size_t(got);
    }
    return true;
}

namespace {

// The bytes of a chunk become one number, most significant first.
bool TransformChunks(const uint8_t* data, size_t length, const BigNumber& modulus,
                     const auto& transform, std::vector<uint8_t>& out) {
    out.clear();
    const BigNumber base(256);
    // Every byte value must fit below the modulus.
    if (modulus < base) {
        return false;
    }
    // Each chunk takes as many bytes as fit below the modulus. With modulus 1000, the bytes 1, 2,
    // 3 give 258 after two; the third would make 66051, so 258 is transformed alone and 3 starts
    // the next chunk.
    size_t i = 0;
    while (i < length) {
        BigNumber m;
        size_t start = i;
        while (i < length) {
            BigNumber next = m * base + BigNumber(data[i]);
            if (!next.Valid()) {
                return false;
            }
            // Tested before the byte is accepted, so m stays below the modulus, and i still points
            // at the byte for the next chunk.
            if (next >= modulus) {
                break;
            }
            m = std::move(next);
            ++i;
        }
        if (i == start) {
            return false; // not even one byte fits below the modulus
        }
        BigNumber c;
        if (!transform(m, c)) {
            return false;
        }
        std::vector<uint8_t> bytes = c.ToBytesBigEndian();
        out.insert(out.end(), bytes.begin(), bytes.end());
    }
    return true;
}

} // namespace

bool ParseKeyRecord(std::string_view record, BigNumber& first, BigNumber& second) {
    first = BigNumber();
    second = BigNumber();
    // Neither < nor > is in the Base64 alphabet, so the separator cannot occur inside a value.
    size_t sep = record.find("<>");
    if (sep == std::string_view::npos) {
        return false;
    }
    std::vector<uint8_t> a, b;
    if (!Base64Decode(record.substr(0, sep), a) || !Base64Decode(record.substr(sep + 2), b)) {
        return false;
    }
    first = BigNumber::FromBytes(a.data(), a.size());
    second = BigNumber::FromBytes(b.data(), b.size());
    return first.Valid() && second.Valid();
}

std::string FormatKeyRecord(const BigNumber& first, size_t firstBytes, const BigNumber& second,
                            size_t secondBytes) {
    // The caller sets the byte widths. Both values are encoded without line breaks, so the record
    // stays on one line.
    std::vector<uint8_t> a = first.ToBytes(firstBytes);
    std::vector<uint8_t> b = second.ToBytes(secondBytes);
    return Base64Encode(a.data(), a.size(), false) + "<>" + Base64Encode(b.data(), b.size(), false);
}

// Random bytes are drawn 64 at a time until enough nonzero ones are found; the surplus is
// discarded. On failure the key is emptied, so a partly filled one never gets out.
bool DrawSessionKey(std::vector<uint8_t>& key, size_t length) {
    key.assign(length, 0);
    size_t filled = 0;
    uint8_t pool[64];
    while (filled < length) {
        if (!SecureRandomBytes(pool, sizeof(pool))) {
            key.clear();
            return false;
        }
        // Zero is never a key byte; dropping it keeps the rest uniform over 1 to 255.
        for (uint8_t b : pool) {
            if (b != 0 && filled < length) {
                key[filled++] = b;
            }
        }
    }
    return true;
}

// Raises each chunk to the exponent modulo the modulus. Empty data succeeds with an empty result.
bool WrapBytes(const uint8_t* data, size_t length, const BigNumber& modulus,
               const BigNumber& exponent, std::vector<uint8_t>& out) {
    return TransformChunks(
        data, length, modulus,
        [&](const BigNumber& m, BigNumber& c) {
            return BigNumber::ModPow(m, exponent, modulus, c);
        },
        out);
}

bool UnwrapBytes(const uint8_t* data, size_t length, const BigNumber& p, const BigNumber& q,
                 const BigNumber& exponent, std::vector<uint8_t>& out) {
    // The caller holds the two factors, so their product is needed first as the limit for the
    // chunks; the operation itself works with the factors.
    BigNumber modulus = p * q;
    if (!modulus.Valid()) {
        return false;
    }
    return TransformChunks(
        data, length, modulus,
        [&](const BigNumber& c, BigNumber& m) {
            return BigNumber::PrivateOperation(p, q, exponent, c, m);
        },
        out);
}

std::string EncipherBytes(const std::vector<uint8_t>& key, const uint8_t* data, size_t length) {
    if (length == 0) {
        return {};
    }
    CBlowfish cipher;
    cipher.SetKey(key.data(), key.size());
    std::vector<uint8_t> enciphered = cipher.Encipher(data, length);
    // This text has line breaks, unlike key records; Base64Decode skips them.
    return Base64Encode(enciphered.data(), enciphered.size());
}

// The result is always whole blocks: 5 bytes enciphered come back as 8, the last three zero. On
// bad Base64, out is left as it was.
bool DecipherBytes(const std::vector<uint8_t>& key, std::string_view base64,
                   std::vector<uint8_t>& out) {
    std::vector<uint8_t> raw;
    if (!Base64Decode(base64, raw)) {
        return false;
    }
    CBlowfish cipher;
    cipher.SetKey(key.data(), key.size());
    out = cipher.Decipher(raw.data(), raw.size());
    return true;
}

// Chooses between two encodings: UTF-8 if the bytes begin with an XML declaration that names it in
// any case, otherwise UTF-16 with the low byte first.
std::u16string DecipheredText(const std::vector<uint8_t>& bytes) {
    std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (view.substr(0, 5) == "<?xml") {
        size_t end = view.find("?>");
        if (end != std::string_view::npos &&
            text::AsciiLower(view.substr(0, end)).find("utf-8") != std::string::npos) {
            // The declaration is left out of the result, which is UTF-16 and would contradict it.
            std::string_view body = view.substr(end + 2);
            // Cuts off the zero bytes that filled the last cipher block; the text ends at the
            // first one.
            size_t nul = body.find('\0');
            if (nul != std::string_view::npos) {
                body = body.substr(0, nul);
            }
            return text::Utf8ToUtf16(body);
        }
    }
    std::u16string out;
    out.reserve(bytes.size() / 2);
    // An odd last byte is ignored. The bytes 0x41 0x04 give the unit 0x0441.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        out += char16_t(bytes[i] | (bytes[i + 1] << 8));
    }
    // The same zero filling seen as UTF-16: one character in an 8-byte block leaves three zero
    // units. Zeros inside the text stay.
    while (!out.empty() && out.back() == u'\0') {
        out.pop_back();
    }
    return out;
}

// The counterpart of the UTF-16 branch above: low byte first on every host, no byte order mark,
// and surrogate pairs pass through as two units.
std::vector<uint8_t> Utf16LeBytes(std::u16string_view text) {
    std::vector<uint8_t> out;
    out.reserve(text.size() * 2);
    for (char16_t c : text) {
        out.push_back(uint8_t(c));
        out.push_back(uint8_t(c >> 8));
    }
    return out;
}

} // namespace foporter
