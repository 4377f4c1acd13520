// The converter's Blowfish variant: the published round structure and initial tables,
// with the system's own F function and key schedule (kept for the output format).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CBlowfish {
public:
    static constexpr size_t kPWords = 18;
    static constexpr size_t kSWords = 4 * 256;

    CBlowfish();

    // The published initial tables (the fractional hexadecimal digits of pi).
    static const uint32_t* InitialTables(); // kPWords + kSWords words

    // A zero-length key leaves the tables at their initial values.
    void SetKey(const uint8_t* key, size_t length);
    void EncipherBlock(uint32_t& left, uint32_t& right) const;
    void DecipherBlock(uint32_t& left, uint32_t& right) const;
    // ECB over a byte range; the output is the length rounded up to whole blocks, the last
    // partial block completed with zero bytes.
    std::vector<uint8_t> Encipher(const uint8_t* data, size_t length) const;
    std::vector<uint8_t> Decipher(const uint8_t* data, size_t length) const;

    const uint32_t* P() const { return m_p; }
    const uint32_t* S() const { return m_s; }

private:
    uint32_t F(uint32_t x) const;
    std::vector<uint8_t> Run(const uint8_t* data, size_t length, bool encipher) const;

    std::unique_ptr<uint32_t[]> m_tables; // P-array, then the four S-boxes
    uint32_t* m_p;
    uint32_t* m_s;
};
