// Arbitrary-size integers for the key wrapping and the stylesheet decoding: magnitudes
// shared copy-on-write between numbers, word-level long division, Montgomery modular power
// with a sliding window.
// Operations that can fail (division by zero, an even modulus, no inverse, memory) say so
// through their bool result or the number's Valid() flag instead of looping or guessing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace VLong {

class CReferenceObject {
public:
    CReferenceObject() = default;
    CReferenceObject(const CReferenceObject&) = delete;
    CReferenceObject& operator=(const CReferenceObject&) = delete;
    virtual ~CReferenceObject() = default;

    void AddRef() { ++m_refCount; }
    // True when the last reference went away.
    bool Release() { return --m_refCount == 0; }
    int32_t RefCount() const { return m_refCount; }

private:
    int32_t m_refCount = 1;
};

template <class W> struct WordTraits {
    static_assert(std::is_unsigned_v<W> && (sizeof(W) == 4 || sizeof(W) == 8));
    static constexpr unsigned kBits = sizeof(W) * 8;
    __extension__ typedef unsigned __int128 U128;
    using Double = std::conditional_t<sizeof(W) == 4, uint64_t, U128>;
};

// a - b - borrow in one word; `borrow` (0 or 1) becomes the borrow out.
template <class W> inline W SubtractWithBorrow(W a, W b, W& borrow) {
    W d1 = a - b;
    W b1 = a < b;
    W d2 = d1 - borrow;
    W b2 = d1 < borrow;
    borrow = b1 | b2;
    return d2;
}

// An owned word array, least significant word first.
template <class W> class CFlexUnit {
public:
    static constexpr size_t kMaxWords = size_t(1) << 30;

    CFlexUnit() = default;
    CFlexUnit(const CFlexUnit&) = delete;
    CFlexUnit& operator=(const CFlexUnit&) = delete;
    virtual ~CFlexUnit() { delete[] m_words; }

    // Makes room for n words; the new words are zero. False leaves the value as it was.
    bool Reserve(size_t n) {
        if (n <= m_capacity) {
            return true;
        }
        if (n >= kMaxWords) {
            return false;
        }
        W* words = new (std::nothrow) W[n]();
        if (!words) {
            return false;
        }
        for (size_t i = 0; i < m_count; ++i) {
            words[i] = m_words[i];
        }
        delete[] m_words;
        m_words = words;
        m_capacity = n;
        return true;
    }

    W Get(size_t i) const { return i < m_count ? m_words[i] : W(0); }

    bool Set(size_t i, W x) {
        if (i < m_count) {
            m_words[i] = x;
            if (x == 0 && i + 1 == m_count) {
                Trim();
            }
            return true;
        }
        if (x == 0) {
            return true;
        }
        if (!Reserve(i + 1)) {
            return false;
        }
        for (size_t k = m_count; k < i; ++k) {
            m_words[k] = 0;
        }
        m_words[i] = x;
        m_count = i + 1;
        return true;
    }

    size_t Count() const { return m_count; }
    const W* Words() const { return m_words; }

    void Trim() {
        while (m_count > 0 && m_words[m_count - 1] == 0) {
            --m_count;
        }
    }

    // Exchanges the words of two values (the reference counts stay).
    void SwapWords(CFlexUnit& other) noexcept {
        std::swap(m_words, other.m_words);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_count, other.m_count);
    }

    bool CopyFrom(const CFlexUnit& other) {
        if (&other == this) {
            return true;
        }
        if (!Reserve(other.m_count)) {
            return false;
        }
        for (size_t i = 0; i < other.m_count; ++i) {
            m_words[i] = other.m_words[i];
        }
        m_count = other.m_count;
        Trim();
        return true;
    }

protected:
    // Sets the count after the caller filled words [0, n) of a reserved array.
    void SetCount(size_t n) {
        m_count = n;
        Trim();
    }
    W* MutableWords() { return m_words; }

    W* m_words = nullptr;
    size_t m_capacity = 0;
    size_t m_count = 0;
};

// A magnitude. The operations write into *this; each answers false when memory ran out.
template <class W> class CVLongValue : public CFlexUnit<W>, public CReferenceObject {
    using Traits = WordTraits<W>;
    using D = typename Traits::Double;
    static constexpr unsigned kBits = Traits::kBits;

public:
    size_t BitLength() const {
        size_t n = this->m_count;
        if (n == 0) {
            return 0;
        }
        W top = this->m_words[n - 1];
        size_t bits = 0;
        while (top) {
            ++bits;
            top >>= 1;
        }
        return (n - 1) * kBits + bits;
    }

    bool Bit(size_t i) const { return (this->Get(i / kBits) >> (i % kBits)) & 1; }

    int Compare(const CVLongValue& other) const {
        if (this->m_count != other.m_count) {
            return this->m_count > other.m_count ? 1 : -1;
        }
        for (size_t i = this->m_count; i-- > 0;) {
            if (this->m_words[i] != other.m_words[i]) {
                return this->m_words[i] > other.m_words[i] ? 1 : -1;
            }
        }
        return 0;
    }

    // *this = a + b (either may be *this).
    bool Add(const CVLongValue& a, const CVLongValue& b) {
        size_t n = (a.m_count > b.m_count ? a.m_count : b.m_count) + 1;
        if (!this->Reserve(n)) {
            return false;
        }
        W carry = 0;
        for (size_t i = 0; i < n; ++i) {
            W x = a.Get(i);
            W y = b.Get(i);
            W s = x + y;
            W c1 = s < x;
            W s2 = s + carry;
            W c2 = s2 < s;
            this->m_words[i] = s2;
            carry = c1 | c2;
        }
        this->SetCount(n);
        return true;
    }

    // *this = a - b with a not smaller than b (either may be *this).
    bool Subtract(const CVLongValue& a, const CVLongValue& b) {
        size_t n = a.m_count;
        if (!this->Reserve(n)) {
            return false;
        }
        W borrow = 0;
        for (size_t i = 0; i < n; ++i) {
            this->m_words[i] = SubtractWithBorrow(a.Get(i), b.Get(i), borrow);
        }
        this->SetCount(n);
        return true;
    }

    // *this = the low k bits of a * b; *this must be neither operand.
    bool MultiplyLow(const CVLongValue& a, const CVLongValue& b, size_t k) {
        size_t limit = (k + kBits - 1) / kBits;
        if (!this->Reserve(limit)) {
            return false;
        }
        W* r = this->m_words;
        for (size_t i = 0; i < limit; ++i) {
            r[i] = 0;
        }
        size_t na = a.m_count < limit ? a.m_count : limit;
        for (size_t i = 0; i < na; ++i) {
            W ai = a.m_words[i];
            if (ai == 0) {
                continue;
            }
            size_t nb = b.m_count;
            if (nb > limit - i) {
                nb = limit - i;
            }
            W carry = 0;
            for (size_t j = 0; j < nb; ++j) {
                D t = D(ai) * b.m_words[j] + r[i + j] + carry;
                r[i + j] = W(t);
                carry = W(t >> kBits);
            }
            if (i + nb < limit) {
                r[i + nb] = carry;
            }
        }
        if (k % kBits && limit > 0) {
            r[limit - 1] &= (W(1) << (k % kBits)) - 1;
        }
        this->SetCount(limit);
        return true;
    }

    // *this = a >> k (a may be *this).
    bool ShiftRight(const CVLongValue& a, size_t k) {
        size_t wordShift = k / kBits;
        unsigned bitShift = k % kBits;
        if (wordShift >= a.m_count) {
            this->SetCount(0);
            return true;
        }
        size_t n = a.m_count - wordShift;
        if (!this->Reserve(n)) {
            return false;
        }
        for (size_t i = 0; i < n; ++i) {
            W lo = a.m_words[i + wordShift];
            W hi = a.Get(i + wordShift + 1);
            this->m_words[i] = bitShift ? W((lo >> bitShift) | (hi << (kBits - bitShift))) : lo;
        }
        this->SetCount(n);
        return true;
    }

    // *this = a << k (a may be *this).
    bool ShiftLeft(const CVLongValue& a, size_t k) {
        if (a.m_count == 0) {
            this->SetCount(0);
            return true;
        }
        size_t wordShift = k / kBits;
        unsigned bitShift = k % kBits;
        size_t n = a.m_count + wordShift + 1;
        if (!this->Reserve(n)) {
            return false;
        }
        for (size_t i = n; i-- > 0;) {
            W hi = i >= wordShift ? a.Get(i - wordShift) : W(0);
            W lo = i >= wordShift + 1 ? a.Get(i - wordShift - 1) : W(0);
            this->m_words[i] = bitShift ? W((hi << bitShift) | (lo >> (kBits - bitShift))) : hi;
        }
        this->SetCount(n);
        return true;
    }

    // Quotient and remainder of x / y, a word at a time (long division with normalised
    // divisor and estimated quotient words). y must not be zero; the outputs must be distinct
    // from the inputs and from each other.
    static bool Divide(const CVLongValue& x, const CVLongValue& y, CVLongValue& q, CVLongValue& r) {
        if (y.m_count == 0) {
            return false;
        }
        q.SetCount(0);
        if (x.Compare(y) < 0) {
            return r.CopyFrom(x);
        }
        const size_t n = y.m_count, m = x.m_count - n;
        if (!q.Reserve(m + 1)) {
            return false;
        }
        W* qw = q.m_words;
        if (n == 1) {
            const W d = y.m_words[0];
            W rem = 0;
            for (size_t i = x.m_count; i-- > 0;) {
                D cur = (D(rem) << kBits) | x.m_words[i];
                qw[i] = W(cur / d);
                rem = W(cur % d);
            }
            q.SetCount(m + 1);
            r.SetCount(0);
            return r.Set(0, rem);
        }
        unsigned shift = 0;
        for (W top = y.m_words[n - 1]; !(top >> (kBits - 1)); top <<= 1) {
            ++shift;
        }
        CVLongValue vv, uu;
        if (!vv.Reserve(n) || !uu.Reserve(x.m_count + 1) || !r.Reserve(n)) {
            return false;
        }
        W* v = vv.m_words;
        W* u = uu.m_words;
        auto shifted = [shift](W hi, W lo) {
            return shift ? W((hi << shift) | (lo >> (kBits - shift))) : hi;
        };
        for (size_t i = n; i-- > 0;) {
            v[i] = shifted(y.m_words[i], i ? y.m_words[i - 1] : W(0));
        }
        u[x.m_count] = shift ? W(x.m_words[x.m_count - 1] >> (kBits - shift)) : W(0);
        for (size_t i = x.m_count; i-- > 0;) {
            u[i] = shifted(x.m_words[i], i ? x.m_words[i - 1] : W(0));
        }
        const D base = D(1) << kBits;
        for (size_t j = m + 1; j-- > 0;) {
            D num = (D(u[j + n]) << kBits) | u[j + n - 1];
            D qhat = num / v[n - 1];
            D rhat = num % v[n - 1];
            while (qhat >= base || qhat * v[n - 2] > ((rhat << kBits) | u[j + n - 2])) {
                --qhat;
                rhat += v[n - 1];
                if (rhat >= base) {
                    break;
                }
            }
            // u[j .. j+n] -= qhat * v
            W carry = 0, borrow = 0;
            for (size_t i = 0; i < n; ++i) {
                D p = qhat * v[i] + carry;
                carry = W(p >> kBits);
                u[i + j] = SubtractWithBorrow(u[i + j], W(p), borrow);
            }
            u[j + n] = SubtractWithBorrow(u[j + n], carry, borrow);
            qw[j] = W(qhat);
            if (borrow) {
                // The estimate was one too large: add the divisor back.
                --qw[j];
                W c = 0;
                for (size_t i = 0; i < n; ++i) {
                    D t = D(u[i + j]) + v[i] + c;
                    u[i + j] = W(t);
                    c = W(t >> kBits);
                }
                u[j + n] += c;
            }
        }
        q.SetCount(m + 1);
        W* rw = r.m_words;
        for (size_t i = 0; i < n; ++i) {
            rw[i] = shift ? W((u[i] >> shift) | (u[i + 1] << (kBits - shift))) : u[i];
        }
        r.SetCount(n);
        return true;
    }
};

// Montgomery arithmetic modulo an odd m of s words with R = 2^(word bits * s): products
// reduced word by word, powers by a sliding window over the exponent.
template <class W> class CMontgomery {
    using D = typename WordTraits<W>::Double;
    static constexpr unsigned kBits = WordTraits<W>::kBits;
    static constexpr unsigned kWindow = 5;

public:
    // `m` odd with s words, kept by the caller.
    CMontgomery(const W* m, size_t s) : m_m(m), m_s(s) {
        // -m^-1 mod 2^bits by Newton's iteration; each step doubles the correct low bits.
        W inv = m[0];
        for (int i = 0; i < 7; ++i) {
            inv *= W(2) - m[0] * inv;
        }
        m_minv = W(0) - inv;
    }

    // out = a * b / R mod m for a, b below m; out may be a or b. `t` holds s + 2 words.
    void Multiply(W* out, const W* a, const W* b, W* t) const {
        const size_t s = m_s;
        for (size_t i = 0; i < s + 2; ++i) {
            t[i] = 0;
        }
        for (size_t i = 0; i < s; ++i) {
            W c = 0;
            const W bi = b[i];
            for (size_t j = 0; j < s; ++j) {
                D p = D(a[j]) * bi + t[j] + c;
                t[j] = W(p);
                c = W(p >> kBits);
            }
            D top = D(t[s]) + c;
            t[s] = W(top);
            t[s + 1] = W(top >> kBits);
            const W mq = t[0] * m_minv;
            D p = D(mq) * m_m[0] + t[0];
            c = W(p >> kBits);
            for (size_t j = 1; j < s; ++j) {
                p = D(mq) * m_m[j] + t[j] + c;
                t[j - 1] = W(p);
                c = W(p >> kBits);
            }
            top = D(t[s]) + c;
            t[s - 1] = W(top);
            t[s] = t[s + 1] + W(top >> kBits);
        }
        // The sum stays below 2m: one subtraction at most.
        bool subtract = t[s] != 0;
        if (!subtract) {
            subtract = true;
            for (size_t i = s; i-- > 0;) {
                if (t[i] != m_m[i]) {
                    subtract = t[i] > m_m[i];
                    break;
                }
            }
        }
        if (subtract) {
            W borrow = 0;
            for (size_t i = 0; i < s; ++i) {
                out[i] = SubtractWithBorrow(t[i], m_m[i], borrow);
            }
        } else {
            for (size_t i = 0; i < s; ++i) {
                out[i] = t[i];
            }
        }
    }

    // out = base^e * R mod m, for base in Montgomery form and one = R mod m. The exponent
    // is read through `bit(i)` for i below `bits`. False when memory runs out.
    template <class Bit>
    bool Power(W* out, const W* base, const W* one, size_t bits, Bit bit) const {
        const size_t s = m_s;
        const size_t count = size_t(1) << (kWindow - 1);
        W* work = new (std::nothrow) W[(count + 2) * s + s + 2];
        if (!work) {
            return false;
        }
        W* table = work;              // base^1, base^3, ..., base^(2^kWindow - 1)
        W* square = work + count * s; // base^2
        W* t = square + s;
        for (size_t i = 0; i < s; ++i) {
            table[i] = base[i];
            out[i] = one[i];
        }
        Multiply(square, base, base, t);
        for (size_t k = 1; k < count; ++k) {
            Multiply(table + k * s, table + (k - 1) * s, square, t);
        }
        for (size_t i = bits; i > 0;) {
            if (!bit(i - 1)) {
                Multiply(out, out, out, t);
                --i;
                continue;
            }
            // The longest window of at most kWindow bits from i - 1 down that ends in a one.
            size_t low = i > kWindow ? i - kWindow : 0;
            while (!bit(low)) {
                ++low;
            }
            size_t value = 0;
            for (size_t k = i; k-- > low;) {
                value = (value << 1) | (bit(k) ? 1 : 0);
                Multiply(out, out, out, t);
            }
            Multiply(out, out, table + (value >> 1) * s, t);
            i = low;
        }
        delete[] work;
        return true;
    }

private:
    const W* m_m;
    size_t m_s;
    W m_minv = 0;
};

// A signed number: a shared magnitude (null reads as zero) and a sign flag.
template <class W> class CVLong {
    using Value = CVLongValue<W>;
    static constexpr unsigned kBits = WordTraits<W>::kBits;

public:
    CVLong() = default;
    CVLong(uint32_t x) {
        if (x) {
            m_value = new (std::nothrow) Value;
            if (!m_value || !m_value->Set(0, W(x))) {
                m_valid = false;
            }
        }
    }
    CVLong(const CVLong& other)
        : m_value(other.m_value), m_negative(other.m_negative), m_valid(other.m_valid) {
        if (m_value) {
            m_value->AddRef();
        }
    }
    CVLong(CVLong&& other) noexcept
        : m_value(other.m_value), m_negative(other.m_negative), m_valid(other.m_valid) {
        other.m_value = nullptr;
        other.m_negative = 0;
        other.m_valid = true;
    }
    CVLong& operator=(const CVLong& other) {
        if (this != &other) {
            CVLong copy(other);
            Swap(copy);
        }
        return *this;
    }
    CVLong& operator=(CVLong&& other) noexcept {
        if (this != &other) {
            Swap(other);
        }
        return *this;
    }
    virtual ~CVLong() { ReleaseValue(); }

    void Swap(CVLong& other) noexcept {
        std::swap(m_value, other.m_value);
        std::swap(m_negative, other.m_negative);
        std::swap(m_valid, other.m_valid);
    }

    // False once an operation that produced this number ran out of memory or had no result.
    bool Valid() const { return m_valid; }
    bool IsZero() const { return !m_value || m_value->Count() == 0; }
    bool IsNegative() const { return m_negative && !IsZero(); }
    bool IsOdd() const { return m_value && (m_value->Get(0) & 1); }
    size_t WordCount() const { return m_value ? m_value->Count() : 0; }
    W Word(size_t i) const { return m_value ? m_value->Get(i) : W(0); }
    size_t BitLength() const { return m_value ? m_value->BitLength() : 0; }
    bool Bit(size_t i) const { return m_value && m_value->Bit(i); }
    // References held on the magnitude (0 for a number without one); for tests of sharing.
    int32_t ShareCount() const { return m_value ? m_value->RefCount() : 0; }

    void SetWord(size_t i, W x) {
        if (!Own() || !m_value->Set(i, x)) {
            m_valid = false;
        }
    }

    CVLong Negated() const {
        CVLong r(*this);
        r.m_negative = !m_negative;
        return r;
    }
    CVLong Abs() const {
        CVLong r(*this);
        r.m_negative = 0;
        return r;
    }

    // Bytes as a little-endian sequence: the first byte is the least significant.
    static CVLong FromBytes(const uint8_t* bytes, size_t n) {
        CVLong r;
        for (size_t i = n; i-- > 0;) {
            if (bytes[i]) {
                r.SetWord(i / sizeof(W),
                          r.Word(i / sizeof(W)) | (W(bytes[i]) << (8 * (i % sizeof(W)))));
            }
        }
        return r;
    }
    // Most significant byte first, without leading zero bytes (zero gives none).
    std::vector<uint8_t> ToBytesBigEndian() const {
        std::vector<uint8_t> out;
        size_t bytes = (BitLength() + 7) / 8;
        out.reserve(bytes);
        for (size_t i = bytes; i-- > 0;) {
            out.push_back(uint8_t(Word(i / sizeof(W)) >> (8 * (i % sizeof(W)))));
        }
        return out;
    }
    // Least significant byte first, padded with zero bytes to at least minBytes.
    std::vector<uint8_t> ToBytes(size_t minBytes = 0) const {
        size_t bytes = (BitLength() + 7) / 8;
        std::vector<uint8_t> out(bytes > minBytes ? bytes : minBytes, 0);
        for (size_t i = 0; i < bytes; ++i) {
            out[i] = uint8_t(Word(i / sizeof(W)) >> (8 * (i % sizeof(W))));
        }
        return out;
    }

    // Lower-case hexadecimal, "-" for negatives, "0" for zero; "" when the text is not hex.
    std::string ToHex() const {
        static const char digits[] = "0123456789abcdef";
        if (IsZero()) {
            return "0";
        }
        std::string s = IsNegative() ? "-" : "";
        size_t nibbles = (BitLength() + 3) / 4;
        for (size_t i = nibbles; i-- > 0;) {
            s += digits[(Word(i * 4 / kBits) >> ((i * 4) % kBits)) & 15];
        }
        return s;
    }
    static CVLong FromHex(std::string_view hex) {
        CVLong r;
        bool negative = !hex.empty() && hex[0] == '-';
        if (negative) {
            hex.remove_prefix(1);
        }
        size_t n = hex.size();
        for (size_t k = 0; k < n; ++k) {
            char c = hex[n - 1 - k];
            unsigned v = c >= '0' && c <= '9'   ? unsigned(c - '0')
                         : c >= 'a' && c <= 'f' ? unsigned(c - 'a' + 10)
                         : c >= 'A' && c <= 'F' ? unsigned(c - 'A' + 10)
                                                : 16u;
            if (v == 16) {
                r.m_valid = false;
                return r;
            }
            if (v) {
                size_t bit = k * 4;
                r.SetWord(bit / kBits, r.Word(bit / kBits) | (W(v) << (bit % kBits)));
            }
        }
        r.m_negative = negative;
        return r;
    }

    // Signed comparison: -1, 0, 1.
    static int Compare(const CVLong& a, const CVLong& b) {
        bool an = a.IsNegative(), bn = b.IsNegative();
        if (an != bn) {
            return an ? -1 : 1;
        }
        int c = CompareMagnitude(a, b);
        return an ? -c : c;
    }
    static int CompareMagnitude(const CVLong& a, const CVLong& b) {
        if (a.IsZero() || b.IsZero()) {
            return a.IsZero() ? (b.IsZero() ? 0 : -1) : 1;
        }
        return a.m_value->Compare(*b.m_value);
    }
    friend bool operator==(const CVLong& a, const CVLong& b) { return Compare(a, b) == 0; }
    friend bool operator!=(const CVLong& a, const CVLong& b) { return Compare(a, b) != 0; }
    friend bool operator<(const CVLong& a, const CVLong& b) { return Compare(a, b) < 0; }
    friend bool operator<=(const CVLong& a, const CVLong& b) { return Compare(a, b) <= 0; }
    friend bool operator>(const CVLong& a, const CVLong& b) { return Compare(a, b) > 0; }
    friend bool operator>=(const CVLong& a, const CVLong& b) { return Compare(a, b) >= 0; }

    CVLong& operator+=(const CVLong& b) { return AddSigned(b, b.IsNegative()); }
    CVLong& operator-=(const CVLong& b) { return AddSigned(b, !b.IsNegative()); }
    friend CVLong operator+(CVLong a, const CVLong& b) { return a += b; }
    friend CVLong operator-(CVLong a, const CVLong& b) { return a -= b; }

    friend CVLong operator*(const CVLong& a, const CVLong& b) {
        CVLong r;
        r.m_valid = a.m_valid && b.m_valid;
        if (a.IsZero() || b.IsZero()) {
            return r;
        }
        r.MultiplyLowFrom(a, b, a.BitLength() + b.BitLength());
        r.m_negative = a.IsNegative() != b.IsNegative();
        return r;
    }

    // The low k bits of |a| * |b|.
    static CVLong MultiplyLow(const CVLong& a, const CVLong& b, size_t k) {
        CVLong r;
        r.m_valid = a.m_valid && b.m_valid;
        if (!a.IsZero() && !b.IsZero() && k > 0) {
            r.MultiplyLowFrom(a, b, k);
        }
        return r;
    }

    // |a| >> k.
    static CVLong ShiftRight(const CVLong& a, size_t k) {
        CVLong r;
        r.m_valid = a.m_valid;
        if (a.IsZero()) {
            return r;
        }
        r.m_value = new (std::nothrow) Value;
        if (!r.m_value || !r.m_value->ShiftRight(*a.m_value, k)) {
            r.m_valid = false;
        }
        return r;
    }
    // |a| << k.
    static CVLong ShiftLeft(const CVLong& a, size_t k) {
        CVLong r;
        r.m_valid = a.m_valid;
        if (a.IsZero()) {
            return r;
        }
        r.m_value = new (std::nothrow) Value;
        if (!r.m_value || !r.m_value->ShiftLeft(*a.m_value, k)) {
            r.m_valid = false;
        }
        return r;
    }

    // Truncating division: x = q * y + r with |r| < |y|; the quotient is negative when
    // exactly one operand is, the remainder takes the dividend's sign.
    // False for a zero divisor, an invalid operand or lack of memory.
    static bool Divide(const CVLong& x, const CVLong& y, CVLong* q, CVLong* r) {
        if (!x.m_valid || !y.m_valid || y.IsZero()) {
            return false;
        }
        CVLong qq, rr;
        qq.m_value = new (std::nothrow) Value;
        rr.m_value = new (std::nothrow) Value;
        if (!qq.m_value || !rr.m_value) {
            return false;
        }
        if (!x.IsZero() && !Value::Divide(*x.m_value, *y.m_value, *qq.m_value, *rr.m_value)) {
            return false;
        }
        qq.m_negative = x.IsNegative() != y.IsNegative();
        rr.m_negative = x.IsNegative();
        if (q) {
            *q = std::move(qq);
        }
        if (r) {
            *r = std::move(rr);
        }
        return true;
    }

    // x mod m in [0, m) for a positive m.
    static bool Mod(const CVLong& x, const CVLong& m, CVLong& out) {
        if (m.IsNegative()) {
            return false;
        }
        CVLong r;
        if (!Divide(x, m, nullptr, &r)) {
            return false;
        }
        if (r.IsNegative()) {
            r += m;
        }
        out = std::move(r);
        return out.m_valid;
    }

    static bool Gcd(const CVLong& a, const CVLong& b, CVLong& out) {
        CVLong x = a.Abs(), y = b.Abs();
        if (!x.m_valid || !y.m_valid) {
            return false;
        }
        while (!y.IsZero()) {
            CVLong r;
            if (!Divide(x, y, nullptr, &r)) {
                return false;
            }
            x = std::move(y);
            y = std::move(r);
        }
        out = std::move(x);
        return true;
    }

    // The inverse of a modulo m (m > 1) in [0, m); false when gcd(a, m) is not 1.
    static bool ModInverse(const CVLong& a, const CVLong& m, CVLong& out) {
        if (!m.m_valid || Compare(m, CVLong(1)) <= 0) {
            return false;
        }
        CVLong r0, r1(m), s0(1), s1;
        if (!Mod(a, m, r0)) {
            return false;
        }
        // Invariant: r0 = s0 * a (mod m), r1 = s1 * a (mod m).
        while (!r1.IsZero()) {
            CVLong q, r;
            if (!Divide(r0, r1, &q, &r)) {
                return false;
            }
            CVLong s = s0 - q * s1;
            r0 = std::move(r1);
            r1 = std::move(r);
            s0 = std::move(s1);
            s1 = std::move(s);
        }
        if (Compare(r0, CVLong(1)) != 0) {
            return false;
        }
        if (s0.IsNegative()) {
            s0 += m;
        }
        out = std::move(s0);
        return out.m_valid;
    }

    // x to the power e modulo m by Montgomery multiplication. m must be odd and above 1,
    // e not negative; false otherwise and when memory runs out.
    static bool ModPow(const CVLong& x, const CVLong& e, const CVLong& m, CVLong& out) {
        if (!x.m_valid || !e.m_valid || !m.m_valid || m.IsNegative() || !m.IsOdd() ||
            Compare(m, CVLong(1)) <= 0 || e.IsNegative()) {
            return false;
        }
        const size_t s = m.WordCount();
        // R mod m and R^2 mod m for R = 2^(word bits * s).
        CVLong t, one, r2;
        if (!Mod(x, m, t) || !Mod(ShiftLeft(CVLong(1), kBits * s), m, one) ||
            !Mod(ShiftLeft(CVLong(1), 2 * kBits * s), m, r2)) {
            return false;
        }
        W* words = new (std::nothrow) W[5 * s + 2]();
        if (!words) {
            return false;
        }
        W *base = words, *unit = words + s, *square = words + 2 * s, *result = words + 3 * s,
          *scratch = words + 4 * s;
        for (size_t i = 0; i < s; ++i) {
            base[i] = t.Word(i);
            unit[i] = one.Word(i);
            square[i] = r2.Word(i);
        }
        const W* mw = m.m_value->Words();
        CMontgomery<W> mont(mw, s);
        mont.Multiply(base, base, square, scratch); // into Montgomery form
        bool ok =
            mont.Power(result, base, unit, e.BitLength(), [&e](size_t i) { return e.Bit(i); });
        if (ok) {
            // Out of Montgomery form: multiply by 1.
            for (size_t i = 0; i < s; ++i) {
                square[i] = i == 0 ? W(1) : W(0);
            }
            mont.Multiply(result, result, square, scratch);
            CVLong value;
            for (size_t i = s; i-- > 0;) {
                value.SetWord(i, result[i]);
            }
            ok = value.Valid();
            if (ok) {
                out = std::move(value);
            }
        }
        delete[] words;
        return ok;
    }

    // c to the private exponent of (p, q, e) through the two primes, for p and q in
    // either order.
    static bool PrivateOperation(const CVLong& p, const CVLong& q, const CVLong& e, const CVLong& c,
                                 CVLong& out) {
        CVLong one(1);
        if (Compare(p, one) <= 0 || Compare(q, one) <= 0) {
            return false;
        }
        CVLong p1 = p - one, q1 = q - one;
        CVLong d, u, dp, dq, a, b, am, h;
        if (!ModInverse(e, p1 * q1, d) || !ModInverse(p, q, u) || !Mod(d, p1, dp) ||
            !Mod(d, q1, dq)) {
            return false;
        }
        CVLong cp, cq;
        if (!Mod(c, p, cp) || !Mod(c, q, cq) || !ModPow(cp, dp, p, a) || !ModPow(cq, dq, q, b)) {
            return false;
        }
        // a may be above q when p is the larger prime: reduce it before the difference.
        if (!Mod(a, q, am)) {
            return false;
        }
        if (b < am) {
            b += q;
        }
        if (!Mod((b - am) * u, q, h)) {
            return false;
        }
        out = a + p * h;
        return out.m_valid;
    }

private:
    // Gives this number a magnitude of its own before an in-place change.
    bool Own() {
        if (!m_value) {
            m_value = new (std::nothrow) Value;
            return m_value != nullptr;
        }
        if (m_value->RefCount() > 1) {
            Value* copy = new (std::nothrow) Value;
            if (!copy || !copy->CopyFrom(*m_value)) {
                delete copy;
                return false;
            }
            ReleaseValue();
            m_value = copy;
        }
        return true;
    }

    void ReleaseValue() {
        if (m_value && m_value->Release()) {
            delete m_value;
        }
        m_value = nullptr;
    }

    void MultiplyLowFrom(const CVLong& a, const CVLong& b, size_t k) {
        m_value = new (std::nothrow) Value;
        if (!m_value || !m_value->MultiplyLow(*a.m_value, *b.m_value, k)) {
            m_valid = false;
        }
    }

    CVLong& AddSigned(const CVLong& b, bool bNegative) {
        m_valid = m_valid && b.m_valid;
        if (b.IsZero()) {
            return *this;
        }
        if (IsZero()) {
            CVLong r(b);
            r.m_negative = bNegative;
            r.m_valid = m_valid;
            Swap(r);
            return *this;
        }
        bool aNegative = IsNegative();
        CVLong keep(b); // b may be *this
        if (!Own()) {
            m_valid = false;
            return *this;
        }
        bool ok;
        if (aNegative == bNegative) {
            ok = m_value->Add(*m_value, *keep.m_value);
        } else if (m_value->Compare(*keep.m_value) >= 0) {
            ok = m_value->Subtract(*m_value, *keep.m_value);
        } else {
            ok = m_value->Subtract(*keep.m_value, *m_value);
            m_negative = bNegative;
        }
        if (!ok) {
            m_valid = false;
        }
        return *this;
    }

    Value* m_value = nullptr;
    int32_t m_negative = 0;
    bool m_valid = true;
};

} // namespace VLong
