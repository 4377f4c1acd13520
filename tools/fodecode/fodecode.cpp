// fodecode PRIVATE_KEY_FILE WRAPPED_KEY_FILE ENCIPHERED_FILE
// The consumer side of the XSL-FO converter: unwraps the session key (the bytes of the
// "Password" object) with the private half of the encoder key pair and prints the FO text
// as UTF-8. The private key file holds "prime<>prime" (and optionally "<>exponent"; 65537
// when absent), the form the build writes into its tree.
#include "foporter/Encipherment.h"
#include "foporter/buildtools/KeyFiles.h"
#include "platform/text/Text.h"

#include <cstdio>
#include <string>
#include <vector>

namespace {

int Fail(const std::string& message) {
    std::fprintf(stderr, "fodecode: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: fodecode PRIVATE_KEY_FILE WRAPPED_KEY_FILE ENCIPHERED_FILE\n");
        return 2;
    }
    std::string record, wrapped, enciphered;
    if (!foporter::ReadKeyFile(argv[1], record)) {
        return Fail(std::string("cannot read ") + argv[1]);
    }
    if (!foporter::ReadBinaryFile(argv[2], wrapped) || wrapped.empty()) {
        return Fail(std::string("cannot read ") + argv[2]);
    }
    if (!foporter::ReadBinaryFile(argv[3], enciphered)) {
        return Fail(std::string("cannot read ") + argv[3]);
    }

    foporter::BigNumber p, q, e(foporter::kDecoderExponent);
    std::string primes = record;
    size_t first = record.find("<>");
    size_t second = first == std::string::npos ? first : record.find("<>", first + 2);
    if (second != std::string::npos) {
        primes = record.substr(0, second);
        foporter::BigNumber unused;
        if (!foporter::ParseKeyRecord(record.substr(first + 2), unused, e)) {
            return Fail("the private key file is not prime<>prime[<>exponent]");
        }
    }
    if (!foporter::ParseKeyRecord(primes, p, q) || p.IsZero() || q.IsZero()) {
        return Fail("the private key file is not prime<>prime[<>exponent]");
    }

    std::vector<uint8_t> key;
    if (!foporter::UnwrapBytes(reinterpret_cast<const uint8_t*>(wrapped.data()), wrapped.size(), p,
                               q, e, key) ||
        key.size() != foporter::kSessionKeyLength) {
        return Fail("the wrapped key does not open with this private key");
    }
    std::vector<uint8_t> bytes;
    if (!foporter::DecipherBytes(key, enciphered, bytes)) {
        return Fail("the enciphered file is not Base64 text");
    }
    std::string fo = text::Utf16ToUtf8(foporter::DecipheredText(bytes));
    // The text came out of a UTF-16 string: restate its declaration for a UTF-8 file.
    if (fo.compare(0, 5, "<?xml") == 0) {
        size_t end = fo.find("?>");
        if (end != std::string::npos) {
            fo.erase(0, end + 2);
        }
    }
    fo.insert(0, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    if (std::fwrite(fo.data(), 1, fo.size(), stdout) != fo.size() || std::fflush(stdout) != 0) {
        return Fail("cannot write the output");
    }
    return 0;
}
