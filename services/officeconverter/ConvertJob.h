// One destination of one task document, converted with the engine the pair needs.
#pragma once

#include "services/officeconverter/ConvertTask.h"
#include "services/officeconverter/PdfEngine.h"

#include <atomic>
#include <chrono>
#include <string>

namespace officeconv {

struct JobContext {
    std::string workDir;    // private folder of the run, removed by its owner
    std::string profileDir; // the office engine's private profile for the run
    std::chrono::milliseconds officeTimeLimit{180000};
    const std::atomic<bool>* stop = nullptr;
    ProgressFn progress;
};

// S_OK when the destination was written; a KIVCONV_E_* code otherwise, with nothing left
// at the destination. `index` makes the document's scratch folder unique within the run.
HRESULT ConvertDestination(const TaskDocument& document, const TaskDestination& destination,
                           int index, const JobContext& context);

} // namespace officeconv
