// LibreOffice started headless as a converter: argument vector, private profile, time limit.
#pragma once

#include "platform/win/WinTypes.h"

#include <atomic>
#include <chrono>
#include <string>

namespace officeconv {

struct OfficeRun {
    std::string input;      // file to convert (its extension tells the import)
    std::string filter;     // --convert-to value, e.g. "pdf:writer_pdf_Export"
    std::string inFilter;   // --infilter value, or empty
    std::string outDir;     // where the engine writes <input stem>.<ext>
    std::string profileDir; // private user installation, made on first use
    std::chrono::milliseconds timeLimit{180000};
    const std::atomic<bool>* stop = nullptr; // ends the engine early when set
};

// The engine's program, or empty when it is not installed.
std::string FindOfficeEngine();

// Runs one conversion and answers S_OK with `output` set to the written file, or a
// KIVCONV_E_* code (no engine, time limit, stopped, engine failure).
HRESULT RunOffice(const OfficeRun& run, std::string& output);

// The --convert-to filter for a target format code; empty when the engine writes none.
std::string OfficeFilterFor(LONG target);

} // namespace officeconv
