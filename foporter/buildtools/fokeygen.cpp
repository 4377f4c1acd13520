// Build-time key tool: generates the encoder and decoder key pairs when the build settings
// give none, and turns the two key records into the header the library compiles in.
//   fokeygen encoder PUBLIC_RECORD_OUT PRIVATE_KEY_OUT
//   fokeygen decoder RECORD_OUT
//   fokeygen header ENCODER_RECORD DECODER_RECORD HEADER_OUT
#include "foporter/Encipherment.h"
#include "foporter/buildtools/KeyFiles.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using foporter::BigNumber;

namespace {

constexpr size_t kPrimeBytes = 40;

const uint32_t kSmallPrimes[] = {3,   5,   7,   11,  13,  17,  19,  23,  29,  31,  37,  41,  43,
                                 47,  53,  59,  61,  67,  71,  73,  79,  83,  89,  97,  101, 103,
                                 107, 109, 113, 127, 131, 137, 139, 149, 151, 157, 163, 167, 173,
                                 179, 181, 191, 193, 197, 199, 211, 223, 227, 229, 233, 239, 241};

BigNumber RandomBelow(const BigNumber& limit) {
    size_t bytes = (limit.BitLength() + 7) / 8 + 8;
    std::vector<uint8_t> raw(bytes);
    if (!foporter::SecureRandomBytes(raw.data(), raw.size())) {
        return BigNumber();
    }
    BigNumber r;
    BigNumber::Mod(BigNumber::FromBytes(raw.data(), raw.size()), limit, r);
    return r;
}

bool IsProbablePrime(const BigNumber& n, int rounds) {
    for (uint32_t p : kSmallPrimes) {
        BigNumber r;
        if (!BigNumber::Mod(n, BigNumber(p), r)) {
            return false;
        }
        if (r.IsZero()) {
            return n == BigNumber(p);
        }
    }
    BigNumber one(1), two(2);
    BigNumber nm1 = n - one;
    size_t s = 0;
    while (!nm1.Bit(s)) {
        ++s;
    }
    BigNumber d = BigNumber::ShiftRight(nm1, s);
    for (int i = 0; i < rounds; ++i) {
        BigNumber a = RandomBelow(n - BigNumber(3)) + two; // 2 .. n-2
        BigNumber x;
        if (!BigNumber::ModPow(a, d, n, x)) {
            return false;
        }
        if (x == one || x == nm1) {
            continue;
        }
        bool witness = true;
        for (size_t k = 1; k < s && witness; ++k) {
            BigNumber y;
            if (!BigNumber::ModPow(x, two, n, y)) {
                return false;
            }
            x = y;
            if (x == nm1) {
                witness = false;
            }
        }
        if (witness) {
            return false;
        }
    }
    return true;
}

// A prime of exactly kPrimeBytes bytes whose two top bits are set, so that the product of
// two has exactly twice as many bytes; p - 1 is prime to the exponent.
BigNumber GeneratePrime(const BigNumber& exponent) {
    for (;;) {
        std::vector<uint8_t> raw(kPrimeBytes);
        if (!foporter::SecureRandomBytes(raw.data(), raw.size())) {
            return BigNumber();
        }
        raw[0] |= 1;
        raw[kPrimeBytes - 1] |= 0xC0;
        BigNumber candidate = BigNumber::FromBytes(raw.data(), raw.size());
        BigNumber g;
        if (!BigNumber::Gcd(candidate - BigNumber(1), exponent, g) || g != BigNumber(1)) {
            continue;
        }
        if (IsProbablePrime(candidate, 40)) {
            return candidate;
        }
    }
}

bool GeneratePair(BigNumber& p, BigNumber& q, const BigNumber& exponent) {
    p = GeneratePrime(exponent);
    if (p.IsZero()) {
        return false;
    }
    do {
        q = GeneratePrime(exponent);
        if (q.IsZero()) {
            return false;
        }
    } while (q == p);
    // The smaller prime first.
    if (q < p) {
        std::swap(p, q);
    }
    return true;
}

std::string CString(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

int Fail(const char* message) {
    std::fprintf(stderr, "fokeygen: %s\n", message);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    const BigNumber exponent(foporter::kDecoderExponent);
    std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "encoder" && argc == 4) {
        BigNumber p, q;
        if (!GeneratePair(p, q, exponent)) {
            return Fail("no random source");
        }
        BigNumber n = p * q;
        if (!foporter::WriteKeyFile(argv[2], foporter::FormatKeyRecord(n, 80, exponent, 4)) ||
            !foporter::WriteKeyFile(argv[3], foporter::FormatKeyRecord(p, 40, q, 40), true)) {
            return Fail("cannot write the key files");
        }
        return 0;
    }
    if (mode == "decoder" && argc == 3) {
        BigNumber p, q;
        if (!GeneratePair(p, q, exponent)) {
            return Fail("no random source");
        }
        if (!foporter::WriteKeyFile(argv[2], foporter::FormatKeyRecord(p, 40, q, 40), true)) {
            return Fail("cannot write the key file");
        }
        return 0;
    }
    if (mode == "header" && argc == 5) {
        std::string encoder, decoder;
        if (!foporter::ReadKeyFile(argv[2], encoder) || !foporter::ReadKeyFile(argv[3], decoder)) {
            return Fail("cannot read the key records");
        }
        BigNumber a, b;
        if (encoder.size() != 118 || !foporter::ParseKeyRecord(encoder, a, b) || !a.IsOdd() ||
            a.BitLength() <= 8) {
            return Fail("the encoder key record is not modulus<>exponent of 80 and 4 bytes");
        }
        if (decoder.size() != 114 || !foporter::ParseKeyRecord(decoder, a, b) || !a.IsOdd() ||
            !b.IsOdd()) {
            return Fail("the decoder key record is not two primes of 40 bytes");
        }
        std::string h = "// Generated by fokeygen from the build's key records; do not edit.\n"
                        "#pragma once\n\nnamespace foporter {\n"
                        "inline constexpr char kEncoderKeyRecord[] = " +
                        CString(encoder) +
                        ";\n"
                        "inline constexpr char kDecoderKeyRecord[] = " +
                        CString(decoder) + ";\n} // namespace foporter\n";
        if (!foporter::WriteKeyFile(argv[4], h)) {
            return Fail("cannot write the header");
        }
        return 0;
    }
    std::fprintf(stderr, "usage: fokeygen encoder PUBLIC_OUT PRIVATE_OUT | decoder RECORD_OUT | "
                         "header ENCODER_RECORD DECODER_RECORD HEADER_OUT\n");
    return 2;
}
