// E-book and web-archive writers: one UTF-8 HTML page (with its pictures and style sheets in the
// page's folder) into an MHT archive, a FictionBook 2 book or a MOBI book.
#pragma once

#include <filesystem>
#include <string>

namespace ebookwriters {

struct BookInfo {
    std::string title, author, language, date;
};

// Each writes `out` from one UTF-8 HTML page whose pictures and style sheets are referenced by
// relative paths inside the page's folder. Returns "" on success, else a clear error text; on
// failure nothing is left under `out`.
std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out);
std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out);
std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out);

// The same; `overLimit` tells whether a failure was the page or what it brings passing one of
// the writers' bounds on size, which a sound but large page may do.
std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, bool& overLimit);
std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, bool& overLimit);
std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out, bool& overLimit);

} // namespace ebookwriters
