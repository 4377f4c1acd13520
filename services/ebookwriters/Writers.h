// The writers with their limits given, for tests that need small ones; *overLimit as in
// EbookWriters.h.
#pragma once

#include "services/ebookwriters/BookModel.h"
#include "services/ebookwriters/EbookWriters.h"
#include "services/ebookwriters/PageFolder.h"

namespace ebookwriters {

std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, const Limits& limits,
                     bool* overLimit = nullptr);
std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, const Limits& limits,
                     bool* overLimit = nullptr);
std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out, const Limits& limits,
                      bool* overLimit = nullptr);

// The files' bytes from a book already read.
std::string Fb2Text(const Book& book, const BookInfo& info);
std::string MobiBytes(const Book& book, const BookInfo& info);

// Reads the page into a book and writes `out` with `bytes`, answering as the writers do.
inline std::string WriteBook(const char* format, const std::filesystem::path& html,
                             const BookInfo& info, const std::filesystem::path& out,
                             const Limits& limits,
                             std::string (*bytes)(const Book&, const BookInfo&),
                             bool* overLimit = nullptr) {
    return Answer(
        format,
        [&] {
            PageFolder page(html, limits);
            WriteWhole(out, bytes(BuildBook(page), info));
        },
        overLimit);
}

} // namespace ebookwriters
