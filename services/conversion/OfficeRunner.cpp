#include "services/conversion/OfficeRunner.h"

#include "services/conversion/OfficeProfile.h"
#include "services/conversion/OfficeWorker.h"
#include "services/interfaces/FormatTable.h"

#include <QUrl>

#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

namespace fs = std::filesystem;

namespace conversion {

namespace {

// How many kept profile folders a user's processes share between them.
constexpr int kKeptSlots = 32;
// Instances at most, and the memory one takes in a batch (for how many the machine holds).
constexpr int kMaxInstances = 8;
constexpr long long kInstanceMemory = 512LL << 20;
// The address space of one engine instance: its bounds.
constexpr long long kMemoryLimitFloor = 3LL << 30;
constexpr long long kMemoryLimitCeiling = 6LL << 30;
// A package whose parts inflate past these is not handed to the engine: the parts in all,
// their count, and one part that is both large and packed past a plausible ratio.
constexpr zip_uint64_t kPackageBytes = 1ULL << 30;
constexpr zip_int64_t kPackageEntries = 100000;
constexpr zip_uint64_t kPartBytes = 32ULL << 20;
constexpr zip_uint64_t kPartRatio = 50;

// Private profiles of the engine instances, one each. A slot's profile is a folder kept in the
// user's cache between runs (locked by this process while it lives), so only the first use on
// a machine pays for making it; the process names it through a link in its own temporary
// folder, so the instances' command lines tell which process owns them.
class ProfilePool {
public:
    // Never destroyed: a destination the run left behind may still hold a slot at exit. Its
    // engines are ended and its folder removed by an exit handler instead.
    static ProfilePool& Get() {
        static ProfilePool* pool = [] {
            auto* p = new ProfilePool;
            std::atexit([] { Get().EndAll(); });
            return p;
        }();
        return *pool;
    }
    void EndAll() {
        std::unique_lock lock(mutex_);
        ending_ = true;
        for (auto& w : workers_)
            w->EndGroup();
        std::error_code ec;
        if (!root_.empty())
            fs::remove_all(root_, ec); // the links only: kept profiles stay
        // A detached start-ahead thread must be done before the process's statics go; its
        // engine was just ended, so it returns promptly.
        cv_.wait_for(lock, std::chrono::seconds(10), [&] {
            return std::none_of(warming_.begin(), warming_.end(), [](bool w) { return w; });
        });
    }
    void EndIdle() {
        std::lock_guard lock(mutex_);
        for (int slot : free_)
            if (!warming_[static_cast<size_t>(slot)])
                workers_[static_cast<size_t>(slot)]->Kill();
    }
    // A running instance first; else one being started ahead that no other caller waits for
    // (rather than starting one more); else any free slot. -1 once `stop` is set while it waits.
    int Acquire(const std::atomic<bool>* stop) {
        std::unique_lock lock(mutex_);
        auto stopped = [&] { return stop && stop->load(); };
        for (;;) {
            for (size_t i = free_.size(); i-- > 0;) {
                const auto s = static_cast<size_t>(free_[i]);
                if (workers_[s]->Running() && !claimed_[s])
                    return Take(i);
            }
            for (size_t s = 0; s < warming_.size(); ++s) {
                if (!warming_[s] || claimed_[s])
                    continue;
                claimed_[s] = true;
                while (warming_[s] && !stopped())
                    cv_.wait_for(lock, std::chrono::milliseconds(50));
                claimed_[s] = false;
                if (stopped())
                    return -1;
                for (size_t i = 0; i < free_.size(); ++i)
                    if (static_cast<size_t>(free_[i]) == s)
                        return Take(i);
                break; // taken meanwhile: look again
            }
            for (size_t i = free_.size(); i-- > 0;)
                if (!claimed_[static_cast<size_t>(free_[i])])
                    return Take(i);
            if (stopped())
                return -1;
            cv_.wait_for(lock, std::chrono::milliseconds(50));
        }
    }
    // A free slot whose instance is not running yet, held to start it ahead; or -1.
    int TryAcquireCold() {
        std::lock_guard lock(mutex_);
        if (ending_)
            return -1;
        for (size_t i = free_.size(); i-- > 0;) {
            const auto s = static_cast<size_t>(free_[i]);
            if (!workers_[s]->Running() && !claimed_[s]) {
                warming_[s] = true;
                return Take(i);
            }
        }
        return -1;
    }
    void Release(int slot) {
        {
            std::lock_guard lock(mutex_);
            free_.push_back(slot);
            warming_[static_cast<size_t>(slot)] = false;
        }
        cv_.notify_all(); // waiters wait for different slots
    }
    std::string Folder(int slot) const { return root_ + "/p" + std::to_string(slot); }
    const std::string& Root() const { return root_; }
    // The slot's kept-alive instance (used only by the slot's holder).
    OfficeWorker& Worker(int slot) { return *workers_[static_cast<size_t>(slot)]; }

    // Makes the slot's profile ready for its holder: on first use a kept folder is claimed
    // (or, when none is free, a temporary one made) and its settings seeded.
    void Prepare(int slot) {
        Binding& b = bindings_[static_cast<size_t>(slot)];
        if (b.ready)
            return;
        b.ready = true;
        std::error_code ec;
        const std::string link = Folder(slot);
        const std::string kept = KeptProfilesRoot();
        if (!kept.empty() && !root_.empty()) {
            b.target = ClaimProfileSlot(kept, kKeptSlots, b.lockFd);
            if (!b.target.empty()) {
                fs::create_directories(b.target, ec);
                fs::create_directory_symlink(b.target, link, ec);
                if (ec) {
                    ::close(b.lockFd);
                    b.lockFd = -1;
                    b.target.clear();
                }
            }
        }
        if (b.target.empty()) {
            fs::create_directories(link, ec);
            b.target = link;
        }
        if (!Version().empty())
            SeedOfficeProfile(b.target, Version());
    }
    // A kept profile the engine could not start with is made anew (once per process).
    bool Renew(int slot) {
        Binding& b = bindings_[static_cast<size_t>(slot)];
        if (b.lockFd < 0 || b.renewed)
            return false;
        b.renewed = true;
        std::error_code ec;
        fs::remove_all(b.target, ec);
        fs::create_directories(b.target, ec);
        if (!Version().empty())
            SeedOfficeProfile(b.target, Version());
        return true;
    }

private:
    int Take(size_t freeIndex) {
        const int slot = free_[freeIndex];
        free_.erase(free_.begin() + static_cast<long>(freeIndex));
        return slot;
    }
    struct Binding {
        bool ready = false, renewed = false;
        int lockFd = -1;
        std::string target; // the profile folder the link names
    };
    ProfilePool() {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/folioport-office-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (::mkdtemp(buf.data()))
            root_ = buf.data();
        // The last slot taken first, so single calls keep warming the same profile.
        for (int i = OfficeInstanceLimit() - 1; i >= 0; --i)
            free_.push_back(i);
        for (int i = 0; i < OfficeInstanceLimit(); ++i)
            workers_.push_back(
                std::make_unique<OfficeWorker>(Folder(i), root_ + "/client", OfficeMemoryLimit()));
        bindings_.resize(static_cast<size_t>(OfficeInstanceLimit()));
        warming_.assign(static_cast<size_t>(OfficeInstanceLimit()), false);
        claimed_.assign(static_cast<size_t>(OfficeInstanceLimit()), false);
    }
    const std::string& Version() {
        std::call_once(versionOnce_, [&] { version_ = OfficeVersion(FindOfficeProgram()); });
        return version_;
    }
    std::mutex mutex_;
    std::condition_variable cv_;
    std::vector<int> free_;
    std::vector<bool> warming_; // held to start its instance ahead
    std::vector<bool> claimed_; // a caller waits for it to be started
    bool ending_ = false;
    std::string root_;
    std::vector<std::unique_ptr<OfficeWorker>> workers_;
    std::vector<Binding> bindings_; // each used only by its slot's holder
    std::once_flag versionOnce_;
    std::string version_;
};

// A slot held for a call; index -1 when the call was stopped while it waited for one.
struct Slot {
    int index;
    explicit Slot(const std::atomic<bool>* stop) : index(ProfilePool::Get().Acquire(stop)) {}
    ~Slot() {
        if (index >= 0)
            ProfilePool::Get().Release(index);
    }
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
};

std::string Extension(const std::string& filter) {
    return filter.substr(0, filter.find(':'));
}

std::string OutputOf(const std::string& input, const std::string& filter,
                     const std::string& outDir) {
    return (fs::path(outDir) / (fs::path(input).stem().string() + "." + Extension(filter)))
        .string();
}

bool Written(const std::string& file) {
    std::error_code ec;
    return fs::is_regular_file(file, ec) && fs::file_size(file, ec) > 0;
}

// The engine's filter name and options of a --convert-to value ("txt:Text (encoded):UTF8").
void SplitFilter(const std::string& spec, std::string& name, std::string& options) {
    const size_t a = spec.find(':');
    const std::string ext = spec.substr(0, a);
    name = a == std::string::npos ? std::string() : spec.substr(a + 1);
    const size_t b = name.find(':');
    options = b == std::string::npos ? std::string() : name.substr(b + 1);
    if (b != std::string::npos)
        name.resize(b);
    if (name.empty())
        name = ext == "epub" ? "EPUB" : ext == "pdf" ? "writer_pdf_Export" : ext;
}

// A package (DOCX, ODT, EPUB...) whose parts inflate past what a document plausibly holds:
// the engine would take gigabytes building it.
bool PackageTooLarge(const std::string& file) {
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY, &error);
    if (!zip)
        return false; // not a package: the engine judges it
    const zip_int64_t entries = zip_get_num_entries(zip, 0);
    bool tooLarge = entries > kPackageEntries;
    zip_uint64_t total = 0;
    for (zip_int64_t i = 0; i < entries && !tooLarge; ++i) {
        zip_stat_t st;
        if (zip_stat_index(zip, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            !(st.valid & ZIP_STAT_SIZE) || !(st.valid & ZIP_STAT_COMP_SIZE))
            continue;
        total += st.size;
        tooLarge = total > kPackageBytes ||
                   (st.size > kPartBytes &&
                    st.size / std::max<zip_uint64_t>(st.comp_size, 1) > kPartRatio);
    }
    zip_discard(zip);
    return tooLarge;
}

// One plain engine start over the inputs, without a kept-alive instance. Statuses answer in
// input order.
std::vector<EngineStatus> PlainCall(const std::vector<std::string>& inputs,
                                    const OfficeBatch& batch) {
    std::vector<EngineStatus> statuses(inputs.size(), EngineStatus::Failed);
    Slot slot(batch.stop);
    if (slot.index < 0)
        return std::vector<EngineStatus>(inputs.size(), EngineStatus::Stopped);
    const std::string profile = ProfilePool::Get().Folder(slot.index);
    ProfilePool::Get().Prepare(slot.index);
    std::error_code ec;
    fs::create_directories(batch.outDir, ec);
    EngineCall call;
    call.program = FindOfficeProgram();
    call.args = {"--headless",
                 "--norestore",
                 "--nologo",
                 "--nodefault",
                 "--nolockcheck",
                 "-env:UserInstallation=" + QUrl::fromLocalFile(QString::fromStdString(profile))
                                                .toString(QUrl::FullyEncoded)
                                                .toStdString()};
    if (!batch.inFilter.empty())
        call.args.push_back("--infilter=" + batch.inFilter);
    call.args.insert(call.args.end(), {"--convert-to", batch.filter, "--outdir", batch.outDir});
    call.args.insert(call.args.end(), inputs.begin(), inputs.end());
    // The engine keeps its settings and caches inside the private profile, its scratch in
    // a folder of the call's own.
    const std::string temp = profile + ".tmp";
    fs::create_directories(temp, ec);
    call.env = {{"HOME", profile}, {"TMPDIR", temp}};
    call.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY"};
    call.workDir = batch.outDir;
    // The first start of a profile takes longer than a conversion.
    call.timeLimit = batch.timeLimitPerFile * static_cast<long>(inputs.size()) +
                     std::chrono::milliseconds(30000);
    if (inputs.size() == 1)
        call.timeLimit = batch.timeLimitPerFile;
    call.stop = batch.stop;
    const EngineStatus st = RunEngine(call).status;
    fs::remove_all(temp, ec);
    for (size_t i = 0; i < inputs.size(); ++i)
        statuses[i] = Written(OutputOf(inputs[i], batch.filter, batch.outDir))
                          ? EngineStatus::Ok
                          : (st == EngineStatus::Ok ? EngineStatus::Failed : st);
    return statuses;
}

bool Stopped(const OfficeBatch& batch) {
    return batch.stop && batch.stop->load();
}

// One input through the slot's kept-alive instance. An instance that dies under a document
// is started afresh and the document tried once more: only a document that brings the
// engine down twice fails, and the documents after it find a running instance.
EngineStatus ConvertOne(int slot, const std::string& inputFile, const OfficeBatch& batch) {
    std::error_code ec;
    const std::string output = OutputOf(inputFile, batch.filter, batch.outDir);
    const std::string input = fs::absolute(inputFile, ec).string();
    std::string name, options;
    SplitFilter(batch.filter, name, options);
    OfficeWorker& worker = ProfilePool::Get().Worker(slot);
    auto convert = [&] {
        return worker.Convert(input, output, name, options, batch.inFilter, batch.timeLimitPerFile,
                              batch.stop);
    };
    EngineStatus st = convert();
    if (st == EngineStatus::Crashed && !Stopped(batch)) {
        fs::remove(output, ec);
        st = convert();
    }
    // An instance that cannot start with a kept profile (one a dying engine left damaged)
    // gets the profile anew.
    if (st == EngineStatus::NotFound && !Stopped(batch) && ProfilePool::Get().Renew(slot))
        st = convert();
    if (st == EngineStatus::NotFound && !Stopped(batch))
        st = PlainCall({inputFile}, batch).front(); // no client: the engine alone
    if (st == EngineStatus::Ok && !Written(output))
        st = EngineStatus::Failed;
    if (st != EngineStatus::Ok)
        fs::remove(output, ec);
    return Stopped(batch) && st != EngineStatus::Ok ? EngineStatus::Stopped : st;
}

} // namespace

std::string FindOfficeProgram() {
    for (const char* name : {"soffice", "libreoffice"}) {
        std::string path = FindProgram(name);
        if (!path.empty())
            return path;
    }
    return {};
}

void EndOfficeEngines() {
    ProfilePool::Get().EndIdle();
}

std::string OfficeProfileRoot() {
    return ProfilePool::Get().Root();
}

namespace {

// What the machine offers: its cores and the memory free for new work (MemAvailable).
long long AvailableMemory() {
    std::ifstream in("/proc/meminfo");
    std::string key;
    long long kb = 0;
    std::string unit;
    while (in >> key >> kb >> unit)
        if (key == "MemAvailable:")
            return kb * 1024;
    return 0;
}

} // namespace

int OfficeInstanceLimit() {
    static const int limit = [] {
        const unsigned cores = std::thread::hardware_concurrency();
        // One instance a core pair, as many as the free memory holds at what one uses in a
        // batch, and never so many that starting them costs more than they bring.
        int n = static_cast<int>(std::max(cores, 2u) / 2);
        if (const long long free = AvailableMemory(); free > 0)
            n = std::min<long long>(n, free / kInstanceMemory);
        return std::clamp(n, 1, kMaxInstances);
    }();
    return limit;
}

long long OfficeMemoryLimit() {
    static const long long limit = [] {
        // A share of the free memory for each instance, within fixed bounds: enough for a
        // document of thousands of pages, never the whole machine for a bomb.
        const long long free = AvailableMemory();
        const long long share = free > 0 ? free / OfficeInstanceLimit() : kMemoryLimitFloor;
        return std::clamp(share, kMemoryLimitFloor, kMemoryLimitCeiling);
    }();
    return limit;
}

void WarmOfficeEngine(int instances) {
    if (FindOfficeProgram().empty())
        return;
    // The slots are taken here, so a call made right after waits for them instead of
    // starting instances of its own.
    for (int i = 0; i < instances; ++i) {
        const int slot = ProfilePool::Get().TryAcquireCold();
        if (slot < 0)
            return;
        std::thread([slot] {
            if (OfficeWorker::Available()) {
                ProfilePool::Get().Prepare(slot);
                ProfilePool::Get().Worker(slot).Warm(nullptr);
            }
            ProfilePool::Get().Release(slot);
        }).detach();
    }
}

std::string OfficeFilterFor(int target, bool presentation) {
    switch (target) {
    case formats::Pdf:
        return presentation ? "pdf:impress_pdf_Export" : "pdf:writer_pdf_Export";
    case formats::Doc:
        return "doc:MS Word 97";
    case formats::Docx:
        return "docx:MS Word 2007 XML";
    case formats::Rtf:
        return "rtf:Rich Text Format";
    case formats::Odt:
        return "odt:writer8";
    case formats::Txt:
        return "txt:Text (encoded):UTF8";
    case formats::Html:
        return "html:HTML (StarWriter)";
    case formats::Epub:
        return "epub";
    default:
        return {};
    }
}

std::vector<OfficeOutput> RunOfficeBatch(const OfficeBatch& batch) {
    const size_t n = batch.inputs.size();
    std::vector<OfficeOutput> out(n);
    auto finish = [&](size_t i, EngineStatus st) {
        const std::string file = OutputOf(batch.inputs[i], batch.filter, batch.outDir);
        out[i] = st == EngineStatus::Ok ? OfficeOutput{file, st} : OfficeOutput{{}, st};
        if (batch.done)
            batch.done(i, out[i]);
    };
    if (n == 0)
        return out;
    if (FindOfficeProgram().empty()) {
        for (size_t i = 0; i < n; ++i)
            finish(i, EngineStatus::NotFound);
        return out;
    }
    // A package that would take the engine gigabytes never reaches it.
    std::vector<size_t> work;
    for (size_t i = 0; i < n; ++i) {
        if (PackageTooLarge(batch.inputs[i]))
            finish(i, EngineStatus::TooLarge);
        else
            work.push_back(i);
    }
    if (work.empty())
        return out;
    const int limit = batch.parallel > 0 ? batch.parallel : OfficeInstanceLimit();
    const size_t instances = std::min<size_t>(static_cast<size_t>(limit), work.size());
    std::error_code ec;
    fs::create_directories(batch.outDir, ec);
    if (OfficeWorker::Available()) {
        // Each instance takes the next document when it is free, so a long document holds
        // back no other, and each result is handed on as soon as it is there.
        std::atomic<size_t> next{0};
        auto runInstance = [&] {
            if (next.load() >= work.size())
                return;
            Slot slot(batch.stop);
            if (slot.index < 0)
                return; // stopped while every instance was busy or starting
            ProfilePool::Get().Prepare(slot.index);
            for (size_t w; (w = next++) < work.size();) {
                const size_t i = work[w];
                finish(i, Stopped(batch) ? EngineStatus::Stopped
                                         : ConvertOne(slot.index, batch.inputs[i], batch));
            }
        };
        std::vector<std::thread> threads;
        for (size_t t = 1; t < instances; ++t)
            threads.emplace_back(runInstance);
        runInstance();
        for (auto& t : threads)
            t.join();
        for (size_t w = next.load(); w < work.size(); ++w)
            finish(work[w], EngineStatus::Stopped); // no instance took them
        return out;
    }
    // Without the bridge: one engine start per share of the batch.
    std::vector<std::vector<size_t>> parts(instances);
    for (size_t w = 0; w < work.size(); ++w)
        parts[w % instances].push_back(work[w]);
    std::vector<std::vector<EngineStatus>> partStatus(instances);
    auto runPart = [&](size_t g) {
        std::vector<std::string> inputs;
        for (size_t i : parts[g])
            inputs.push_back(batch.inputs[i]);
        partStatus[g] = PlainCall(inputs, batch);
    };
    std::vector<std::thread> threads;
    for (size_t g = 1; g < instances; ++g)
        threads.emplace_back(runPart, g);
    runPart(0);
    for (auto& t : threads)
        t.join();
    for (size_t g = 0; g < instances; ++g) {
        for (size_t j = 0; j < parts[g].size(); ++j) {
            const size_t i = parts[g][j];
            const EngineStatus st = partStatus[g][j];
            if (st == EngineStatus::Ok) {
                finish(i, st);
            } else if (Stopped(batch) || st == EngineStatus::Stopped) {
                finish(i, EngineStatus::Stopped);
            } else if (parts[g].size() == 1) {
                finish(i, st);
            } else {
                // Alone, so a document that breaks or stalls a shared call fails by itself.
                OfficeBatch single = batch;
                single.inputs = {batch.inputs[i]};
                single.done = nullptr;
                finish(i, RunOfficeBatch(single)[0].status);
            }
        }
    }
    return out;
}

EngineStatus RunOffice(const std::string& input, const std::string& filter,
                       const std::string& inFilter, const std::string& outDir,
                       std::chrono::milliseconds timeLimit, const std::atomic<bool>* stop,
                       std::string& output) {
    OfficeBatch batch;
    batch.inputs = {input};
    batch.filter = filter;
    batch.inFilter = inFilter;
    batch.outDir = outDir;
    batch.timeLimitPerFile = timeLimit;
    batch.stop = stop;
    OfficeOutput result = RunOfficeBatch(batch)[0];
    output = result.file;
    return result.status;
}

} // namespace conversion
