// One destination of one task document, converted along the route of its pair of formats.
#pragma once

#include "services/officeconverter/ConvertTask.h"
#include "services/officeconverter/PdfEngine.h"

#include <atomic>
#include <chrono>
#include <string>

namespace officeconv {

struct JobContext {
    std::string workDir; // private folder of the run, removed by its owner
    std::chrono::milliseconds officeTimeLimit{180000};
    const std::atomic<bool>* stop = nullptr;
    ProgressFn progress;
    std::string password;   // opens an encrypted source (from the files cache), or empty
    std::string officeFile; // the office engine's result made ahead for this document, if any
};

// S_OK when the destination was written; a KIVCONV_E_* code otherwise, with nothing left
// at the destination. `index` makes the document's scratch folder unique within the run.
HRESULT ConvertDestination(const TaskDocument& document, const TaskDestination& destination,
                           int index, const JobContext& context);

// Whether a document goes through the office engine's PDF export straight from its source
// copy, so a run can convert such documents together ahead of time.
bool TakesOfficePdfFirst(LONG source, LONG target);

} // namespace officeconv
