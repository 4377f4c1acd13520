// The writers with their limits given, for tests that need small ones.
#pragma once

#include "services/ebookwriters/BookModel.h"
#include "services/ebookwriters/EbookWriters.h"
#include "services/ebookwriters/PageFolder.h"

namespace ebookwriters {

std::string WriteMht(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, const Limits& limits);
std::string WriteFb2(const std::filesystem::path& html, const BookInfo& info,
                     const std::filesystem::path& out, const Limits& limits);
std::string WriteMobi(const std::filesystem::path& html, const BookInfo& info,
                      const std::filesystem::path& out, const Limits& limits);

// The files' bytes from a book already read.
std::string Fb2Text(const Book& book, const BookInfo& info);
std::string MobiBytes(const Book& book, const BookInfo& info);

} // namespace ebookwriters
