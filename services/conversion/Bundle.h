// Packages: a folder zipped into an archive, a FictionBook turned into a word-processing
// package through the FictionBook converter library (found by its registration).
#pragma once

#include <atomic>
#include <string>

namespace conversion {

// Zips `folder` into `archive`, "[Content_Types].xml" first as package readers expect; links
// are left out. False when nothing could be written.
bool ZipFolder(const std::string& folder, const std::string& archive);

enum class BookStatus { Ok, NoEngine, Failed, WriteFailed, TooLarge, Stopped };

// The book converted into `workDir`/book and zipped as `workDir`/book.docx. TooLarge when the
// book passes the converter's bounds; Stopped when `stop` (may be null) became true while the
// converter ran.
BookStatus Fb2ToDocx(const std::string& book, const std::string& workDir, std::string& docx,
                     const std::atomic<bool>* stop = nullptr);

// Gives an EPUB the title (and author) the engine left as its stand-ins ("Unknown Title",
// "Unknown Author") or empty, in its package document and contents; the others stay. False
// when the book cannot be rewritten.
bool FillBookTitle(const std::string& epub, const std::string& title, const std::string& author);

// Whether the FictionBook converter library can be created.
bool BookConverterAvailable();

} // namespace conversion
