// Independent big-integer reference for the tests: GMP, through hexadecimal text.
#pragma once

#include "foporter/VLong.h"

#include <gmp.h>
#include <string>

// Owns one mpz_t: each constructor initialises it and the destructor clears it, so a copy has
// limbs of its own.
class Mpz {
public:
    Mpz() { mpz_init(v); }
    explicit Mpz(const std::string& hex) { mpz_init_set_str(v, hex.c_str(), 16); }
    Mpz(const Mpz& o) { mpz_init_set(v, o.v); }
    Mpz& operator=(const Mpz& o) {
        mpz_set(v, o.v);
        return *this;
    }
    ~Mpz() { mpz_clear(v); }
    std::string Hex() const {
        char* s = mpz_get_str(nullptr, 16, v);
        std::string r(s);
        // GMP allocated the text, so it goes back through GMP's own free function, with a size
        // that counts the terminating zero.
        void (*freefunc)(void*, size_t);
        mp_get_memory_functions(nullptr, nullptr, &freefunc);
        freefunc(s, r.size() + 1);
        return r;
    }
    mpz_t v;
};

template <class W> Mpz ToMpz(const VLong::CVLong<W>& x) {
    return Mpz(x.ToHex());
}
