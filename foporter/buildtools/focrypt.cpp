// Build-time tool: enciphers the stylesheet into the stored resource.
//   focrypt DECODER_RECORD STYLESHEET OUT
#include "foporter/StylesheetResource.h"
#include "foporter/buildtools/KeyFiles.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    // The program name and three arguments make four. Wrong usage exits with 2, the failures
    // further on with 1.
    if (argc != 4) {
        std::fprintf(stderr, "usage: focrypt DECODER_RECORD STYLESHEET OUT\n");
        return 2;
    }
    std::string record, stylesheet, resource;
    // The record is trimmed, but the stylesheet is read byte for byte, so its outer white space is
    // kept.
    if (!foporter::ReadKeyFile(argv[1], record) || !foporter::ReadBinaryFile(argv[2], stylesheet)) {
        std::fprintf(stderr, "focrypt: cannot read the inputs\n");
        return 1;
    }
    if (!foporter::EncipherStylesheet(record, stylesheet, resource)) {
        std::fprintf(stderr, "focrypt: the decoder key record is not usable\n");
        return 1;
    }
    // Opened only after the enciphering succeeded, so an unusable record doesn't truncate an
    // existing output file.
    FILE* f = std::fopen(argv[3], "wb");
    if (!f || std::fwrite(resource.data(), 1, resource.size(), f) != resource.size() ||
        std::fclose(f) != 0) {
        std::fprintf(stderr, "focrypt: cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
