// One conversion of a book into an unpacked WordprocessingML package: the whole flow of
// LoadFromFile, without the COM object around it.
#pragma once

#include "fb2porter/PackageOutput.h"
#include "platform/win/WinTypes.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace FB2Converter {

// Unpacks the template archive into a folder (the zip extractor service).
using ExtractArchiveFn =
    std::function<HRESULT(const std::string& archive, const std::string& folder)>;

// "Options/FB2Options/GenerateContent/@val": on unless "0" or "false" in any case; off when
// the options do not parse or lack the node.
bool ParseGenerateContent(std::u16string_view optionsXml);

// S_OK after a conversion; S_FALSE when the destination is empty or relative, the book is
// missing, unreadable or not well-formed, the template cannot be unpacked or read, or the
// conversion failed part way. Two failure codes: FB2_E_TOOLARGE when the book's tables span a
// grid far larger than its cells (a few kilobytes could ask for gigabytes), E_ABORT when
// `stop` (may be null; read between nodes) became true. `metadata` receives the book's
// metadata text once the book has been read. Work folders are made with unique names inside
// `destination` and removed again.
HRESULT ConvertBook(const std::string& source, const std::string& destination,
                    std::u16string_view optionsXml, std::span<const uint8_t> templateArchive,
                    const ExtractArchiveFn& extract, std::u16string& metadata,
                    const std::atomic<bool>* stop = nullptr);

// The same conversion with the package's parts handed to `output` instead of written into a
// folder: `workParent` (absolute) only holds the work folder while the conversion runs.
// What `output` holds after S_FALSE is incomplete.
HRESULT ConvertBook(const std::string& source, const std::string& workParent,
                    std::u16string_view optionsXml, std::span<const uint8_t> templateArchive,
                    const ExtractArchiveFn& extract, std::u16string& metadata,
                    PackageOutput& output, const std::atomic<bool>* stop = nullptr);

} // namespace FB2Converter
