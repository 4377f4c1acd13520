// The office engine (LibreOffice headless) as a converter shared by the conversion service
// and the preview. Its profiles are kept warm: each engine instance has a private profile of
// its own that outlives the call, held by one call at a time, so later calls skip the slow
// first start. A batch of documents is split over several instances working in parallel.
#pragma once

#include "services/conversion/EngineProcess.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace conversion {

// Per input: the written file, or empty with the reason in `status`.
struct OfficeOutput {
    std::string file;
    EngineStatus status = EngineStatus::Failed;
};

struct OfficeBatch {
    std::vector<std::string> inputs; // stems must differ: outputs are <outDir>/<stem>.<ext>
    std::string filter;              // --convert-to value, e.g. "pdf:writer_pdf_Export"
    std::string inFilter;            // --infilter value, or empty
    std::string outDir;
    std::chrono::milliseconds timeLimitPerFile{120000};
    const std::atomic<bool>* stop = nullptr;
    int parallel = 0; // instances at most; 0: the machine's share
    // Called as each input ends (from the batch's threads), before RunOfficeBatch returns.
    std::function<void(size_t index, const OfficeOutput&)> done;
};

// The office engine's program, or empty when it is not installed.
std::string FindOfficeProgram();

// Converts every input; the outputs answer in input order. An input the engine could not
// convert inside a shared call is tried alone once more, so one bad document fails alone;
// an instance that died under an input is started afresh and the input tried once more. A
// package that inflates past plausible bounds, or an input that takes an instance past its
// memory bound, is TooLarge.
std::vector<OfficeOutput> RunOfficeBatch(const OfficeBatch& batch);

// One input: Ok with `output` set, or the failure.
EngineStatus RunOffice(const std::string& input, const std::string& filter,
                       const std::string& inFilter, const std::string& outDir,
                       std::chrono::milliseconds timeLimit, const std::atomic<bool>* stop,
                       std::string& output);

// Starts up to `instances` engine instances in the background, without waiting for them, so
// that a conversion or preview about to come finds them running. Does nothing where
// instances are not kept alive or are running already.
void WarmOfficeEngine(int instances = 1);

// The --convert-to filter for a target format code; empty when the engine writes none.
std::string OfficeFilterFor(int target, bool presentation = false);

// Ends every kept-alive instance no call holds now; the next call starts a fresh one.
void EndOfficeEngines();

// This process's folder of links to its instances' profiles (their command lines name it).
std::string OfficeProfileRoot();

// How many instances the profile pool holds: one per two cores, as many as the free memory
// holds, at most eight.
int OfficeInstanceLimit();

// The address-space bound of each engine instance, in bytes.
long long OfficeMemoryLimit();

} // namespace conversion
