// One destination of one task document, converted along the route of its pair of formats.
#pragma once

#include "services/conversion/EngineProcess.h"
#include "services/officeconverter/ConvertTask.h"
#include "services/officeconverter/PdfEngine.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace officeconv {

// Results of office engine steps made ahead for a whole run, by step key: the written file,
// or the engine's failure. A step still being made is pending; `changed` tells of each end.
struct OfficeAhead {
    struct Result {
        std::string file;
        conversion::EngineStatus status = conversion::EngineStatus::Failed;
    };
    std::mutex mutex;
    std::condition_variable changed;
    std::map<std::string, Result> files;
    std::set<std::string> pending;
    // Whether the step of `key` is done (or was never made ahead); under `mutex`.
    bool Ready(const std::string& key) const { return !pending.contains(key); }
};

struct JobContext {
    std::string workDir; // private folder of the run, removed by its owner
    std::chrono::milliseconds officeTimeLimit{180000};
    const std::atomic<bool>* stop = nullptr;
    ProgressFn progress;
    std::string password;  // opens an encrypted source (from the files cache), or empty
    int documentIndex = 0; // the document's place in the task, part of the step keys
    std::shared_ptr<OfficeAhead> ahead;
    // Receives every file and folder the destination wrote, when it succeeded (or null).
    std::vector<std::string>* written = nullptr;
};

// The office engine step a destination's route comes to after its in-process import steps.
struct OfficeWork {
    std::string key; // the same for every destination sharing the step and its input
    std::string input, filter, inFilter;
};

// S_OK when the destination was written; a KIVCONV_E_* code otherwise, with nothing left
// at the destination. `index` makes the document's scratch folder unique within the run.
HRESULT ConvertDestination(const TaskDocument& document, const TaskDestination& destination,
                           int index, const JobContext& context);

// The key of the first office engine step of the destination's route, when only in-process
// import steps come before it; nullopt otherwise.
std::optional<std::string> OfficeStepKey(const TaskDocument& document,
                                         const TaskDestination& destination, int documentIndex);

// Runs those import steps in `scratch` and answers the engine call to make ahead; the input
// is renamed to `stem` so many inputs can share one engine call.
std::optional<OfficeWork> PrepareOfficeStep(const TaskDocument& document,
                                            const TaskDestination& destination,
                                            const std::string& scratch, const std::string& stem,
                                            const JobContext& context);

} // namespace officeconv
