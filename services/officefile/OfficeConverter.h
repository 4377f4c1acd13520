// Office documents to PDF through LibreOffice headless: started without a shell, with an
// argument vector, a private profile and a time limit.
#pragma once

#include "platform/win/WinTypes.h"

#include <atomic>
#include <chrono>
#include <string>

namespace officefile {

// The LibreOffice program found on PATH, or empty.
std::string FindOfficeProgram();

// Converts `source` (content of format `format`) into a PDF inside `workDir`, which must be a
// private folder. S_OK with *pdfPath set; KIV_E_ENGINE when LibreOffice is missing, fails,
// produces nothing or runs out of time; KIV_E_TOOLARGE when a web document or HTML page
// passes the size limits; E_ABORT when `stop` became true (the process is killed).
HRESULT ConvertToPdf(const std::string& source, LONG format, const std::string& workDir,
                     const std::atomic<bool>& stop, std::chrono::milliseconds limit,
                     std::string* pdfPath);

// Turns a FictionBook into a WordprocessingML package `docxPath` through the FictionBook
// converter library (created through its registration). S_OK; KIV_E_TOOLARGE when the book
// passes the library's bounds; E_ABORT when `stop` became true while it ran; KIV_E_ENGINE
// when the library is not registered or cannot convert the book.
HRESULT ConvertBookToDocx(const std::string& source, const std::string& workDir,
                          const std::atomic<bool>& stop, std::string* docxPath);

// Whether `format` is a book or saved page (EPUB, MOBI, MHT) that ConvertToPdf reads by turning it
// into one HTML page with its resources first.
bool IsWebDocument(LONG format);

// Writes that page into `workDir`/web: S_OK with *htmlPath set; KIV_E_UNSUPPORTED when the
// document is malformed or unsafe; KIV_E_TOOLARGE when it passes the size limits;
// KIV_E_ENGINE when it cannot be written.
HRESULT WebDocumentToHtml(const std::string& source, LONG format, const std::string& workDir,
                          std::string* htmlPath);

// What can be told of a web document before it is converted: KIV_E_UNSUPPORTED for a MOBI
// book that is protected, compressed in a way the reader lacks, or malformed; S_OK
// otherwise.
HRESULT CheckWebDocument(const std::string& source, LONG format);

// Whether the FictionBook converter library can be created.
bool BookConverterAvailable();

} // namespace officefile
