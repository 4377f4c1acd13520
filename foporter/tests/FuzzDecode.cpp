// The consumer's reading path over outside bytes: key records, the resource layout, Base64,
// the key unwrap and the deciphered text.
#include "foporter/Base64.h"
#include "foporter/Encipherment.h"
#include "foporter/StylesheetResource.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    foporter::BigNumber a, b;
    foporter::ParseKeyRecord(text, a, b);

    std::vector<uint8_t> wrapped;
    std::string_view base64;
    if (foporter::UnpackStylesheetResource(data, size, wrapped, base64)) {
        // Two small primes keep each input fast.
        static const foporter::BigNumber p(65521), q(65519);
        std::vector<uint8_t> key;
        foporter::UnwrapBytes(wrapped.data(), wrapped.size(), p, q,
                              foporter::BigNumber(foporter::kDecoderExponent), key);
        std::vector<uint8_t> bytes;
        if (foporter::DecipherBytes(key, base64, bytes)) {
            foporter::DecipheredText(bytes);
        }
    }
    std::vector<uint8_t> raw;
    if (foporter::Base64Decode(text, raw)) {
        foporter::DecipheredText(raw);
        foporter::BigNumber n = foporter::BigNumber::FromBytes(raw.data(), raw.size());
        foporter::BigNumber r;
        foporter::BigNumber::ModPow(n, foporter::BigNumber(3), foporter::BigNumber(1000003), r);
    }
    return 0;
}
