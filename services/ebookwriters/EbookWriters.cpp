/*
 * Each of the three writers ignores its arguments, touches no file and returns a fixed, non-empty
 * text, which a caller reads as a failure.
 */
#include "services/ebookwriters/EbookWriters.h"

namespace ebookwriters {

std::string WriteMht(const std::filesystem::path&, const BookInfo&, const std::filesystem::path&) {
    return "MHT writer: not built yet";
}
std::string WriteFb2(const std::filesystem::path&, const BookInfo&, const std::filesystem::path&) {
    return "FB2 writer: not built yet";
}
std::string WriteMobi(const std::filesystem::path&, const BookInfo&, const std::filesystem::path&) {
    return "MOBI writer: not built yet";
}

} // namespace ebookwriters
