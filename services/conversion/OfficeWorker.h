// A kept-alive office engine instance: the engine listening on a private pipe, driven by a
// small UNO client (the system's Python with the engine's bridge) that loads and stores
// one document per request. Both run in a process group of their own, killed whole when a
// request is stopped or runs out of time; the next request starts a fresh instance.
#pragma once

#include "services/conversion/EngineProcess.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace conversion {

class OfficeWorker {
public:
    // The instance's temporary folder is made beside `scriptDir`; `memoryLimit` bounds the
    // engine's address space in bytes (0: none).
    OfficeWorker(std::string profile, std::string scriptDir, long long memoryLimit = 0);
    ~OfficeWorker();
    OfficeWorker(const OfficeWorker&) = delete;
    OfficeWorker& operator=(const OfficeWorker&) = delete;

    // Converts `input` into `output` with the engine's filter ("writer_pdf_Export"), the
    // import filter (or empty) and filter options. Starts the instance when needed. Crashed
    // when the instance died under the request, TooLarge when it ran out of its memory; the
    // next request starts a fresh one.
    EngineStatus Convert(const std::string& input, const std::string& output,
                         const std::string& filter, const std::string& filterOptions,
                         const std::string& inFilter, std::chrono::milliseconds limit,
                         const std::atomic<bool>* stop);

    // Starts the instance ahead of its first request; true when it is running.
    bool Warm(const std::atomic<bool>* stop);
    // Whether an instance is running (any thread; a hint only).
    bool Running() const { return pid_.load() > 0; }

    // Whether the system has what a kept-alive instance needs.
    static bool Available();
    void Kill();
    // Ends the instance's process group without touching the object's state (any thread).
    void EndGroup();

private:
    bool Start(const std::atomic<bool>* stop);
    // One line from the client within the limit.
    EngineStatus ReadLine(std::string& line, std::chrono::steady_clock::time_point deadline,
                          const std::atomic<bool>* stop);

    std::string profile_, scriptDir_;
    long long memoryLimit_ = 0;
    std::string tempDir_;              // the running instance's TMPDIR
    void RemoveSockets();
    std::mutex socketsMutex_; // guards sockets_ (EndGroup runs on any thread)
    std::vector<std::string> sockets_; // its named sockets, removed with it
    std::atomic<int> pid_{-1};         // the client, leader of the group (read by EndGroup)
    int toWorker_ = -1;                // our end of the socket pair (the client's input and output)
    std::string buffer_;
};

} // namespace conversion
