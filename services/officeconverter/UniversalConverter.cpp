#include "services/officeconverter/UniversalConverter.h"

#include "platform/com/Activation.h"
#include "platform/com/Variant.h"
#include "platform/text/Text.h"
#include "services/conversion/OfficeRunner.h"
#include "services/interfaces/FormatTable.h"
#include "services/interfaces/OfficeFile.h"
#include "services/officeconverter/ConvertJob.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <set>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

CKivOfficeUniversalConverter::CKivOfficeUniversalConverter() {
    events_ = AddConnectionPoint(DIID__IKivOfficeUniversalConverterEvents);
}

void CKivOfficeUniversalConverter::FinalRelease() {
    stop_ = true;
    Join();
    // Destinations a stopped run left behind end at their next check; the engines they use
    // must not go with the process under them.
    destinationThreads_->WaitForNone(std::chrono::seconds(5));
    std::lock_guard lock(mutex_);
    cache_ = nullptr;
}

void CKivOfficeUniversalConverter::Join() {
    std::thread worker;
    {
        std::lock_guard lock(mutex_);
        worker = std::move(worker_);
    }
    if (worker.joinable()) {
        if (worker.get_id() == std::this_thread::get_id())
            worker.detach(); // a sink called on the run's own thread stopped it; it ends by itself
        else
            worker.join();
    }
}

std::span<const com::DispatchName> CKivOfficeUniversalConverter::DispatchNames() {
    static const com::DispatchName names[] = {{u"TempDirectory", DISPID_ConvTempDirectory},
                                              {u"OfficeFilesCache", DISPID_ConvOfficeFilesCache},
                                              {u"Start", DISPID_ConvStart},
                                              {u"Stop", DISPID_ConvStop}};
    return names;
}

HRESULT CKivOfficeUniversalConverter::InvokeMember(DISPID id, WORD flags, com::DispArgs& args,
                                                   VARIANT* result, EXCEPINFO*, UINT* argErr) {
    auto answer = [&](HRESULT value) {
        if (result) {
            VariantInit(result);
            result->vt = VT_I4;
            result->lVal = value;
        }
        return S_OK;
    };
    HRESULT hr = S_OK;
    switch (id) {
    case DISPID_ConvTempDirectory:
        if (flags & DISPATCH_PROPERTYPUT) {
            VARIANT* v = args.Named(DISPID_PROPERTYPUT);
            com::Variant text;
            if (!v)
                return DISP_E_PARAMNOTFOUND;
            if (FAILED(hr = VariantChangeType(&text, v, 0, VT_BSTR)))
                return DISP_E_TYPEMISMATCH;
            return set_TempDirectory(text.bstrVal);
        }
        if (flags & DISPATCH_PROPERTYGET) {
            BSTR folder = nullptr;
            get_TempDirectory(&folder);
            if (result) {
                VariantInit(result);
                result->vt = VT_BSTR;
                result->bstrVal = folder;
            } else {
                SysFreeString(folder);
            }
            return S_OK;
        }
        return DISP_E_MEMBERNOTFOUND;
    case DISPID_ConvOfficeFilesCache: {
        if (!(flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)))
            return DISP_E_MEMBERNOTFOUND;
        VARIANT* v = args.Named(DISPID_PROPERTYPUT);
        if (!v)
            return DISP_E_PARAMNOTFOUND;
        com::ComPtr<IKivOfficeFilesCache> cache;
        if (v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) {
            IUnknown* unk = v->vt == VT_UNKNOWN ? v->punkVal : v->pdispVal;
            if (unk && FAILED(unk->QueryInterface(IID_IKivOfficeFilesCache,
                                                  reinterpret_cast<void**>(&cache))))
                return DISP_E_TYPEMISMATCH;
        } else if (v->vt != VT_EMPTY && v->vt != VT_NULL) {
            return DISP_E_TYPEMISMATCH;
        }
        return set_OfficeFilesCache(cache.Get());
    }
    case DISPID_ConvStart: {
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        com::Bstr task;
        if (FAILED(hr = args.Expect(1)) || FAILED(hr = args.GetBstr(0, task, argErr)))
            return hr;
        return answer(Start(task));
    }
    case DISPID_ConvStop:
        if (!(flags & DISPATCH_METHOD))
            return DISP_E_MEMBERNOTFOUND;
        if (FAILED(hr = args.Expect(0)))
            return hr;
        return answer(Stop());
    default:
        return DISP_E_MEMBERNOTFOUND;
    }
}

HRESULT CKivOfficeUniversalConverter::set_TempDirectory(BSTR folder) {
    std::lock_guard lock(mutex_);
    tempDir_ = std::u16string(com::BstrView(folder));
    return S_OK;
}

HRESULT CKivOfficeUniversalConverter::get_TempDirectory(BSTR* folder) {
    if (!folder)
        return E_POINTER;
    std::lock_guard lock(mutex_);
    *folder = com::AllocBstr(tempDir_);
    return S_OK;
}

HRESULT CKivOfficeUniversalConverter::set_OfficeFilesCache(IKivOfficeFilesCache* cache) {
    std::lock_guard lock(mutex_);
    cache_ = cache;
    return S_OK;
}

HRESULT CKivOfficeUniversalConverter::Start(BSTR taskXml) {
    auto task = officeconv::ParseTask(com::BstrView(taskXml));
    if (!task)
        return KIVCONV_E_BADTASK;
    bool idle = false;
    if (!running_.compare_exchange_strong(idle, true))
        return KIVCONV_E_BUSY;
    Join(); // the previous run has ended; reap its thread
    std::string tempRoot;
    {
        std::lock_guard lock(mutex_);
        tempRoot = text::Utf16ToUtf8(tempDir_);
    }
    if (tempRoot.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        tempRoot = tmp && *tmp ? tmp : "/tmp";
    }
    stop_ = false;
    std::lock_guard lock(mutex_);
    try {
        worker_ = std::thread(&CKivOfficeUniversalConverter::Run, this, std::move(*task),
                              std::move(tempRoot));
    } catch (const std::system_error&) {
        running_ = false;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT CKivOfficeUniversalConverter::Stop() {
    // The step in progress is abandoned at its next check; the window does not wait for it.
    stop_ = true;
    return S_OK;
}

std::string CKivOfficeUniversalConverter::PasswordOf(LONG id) {
    com::ComPtr<IKivOfficeFilesCache> cache;
    {
        std::lock_guard lock(mutex_);
        cache = cache_;
    }
    if (!cache)
        return {};
    com::ComPtr<IUnknown> file;
    if (FAILED(cache->GetFile(id, file.ReleaseAndGetAddressOf())) || !file)
        return {};
    com::ComPtr<IKivOfficeFileSource> source;
    if (FAILED(file->QueryInterface(IID_IKivOfficeFileSource,
                                    reinterpret_cast<void**>(source.ReleaseAndGetAddressOf()))) ||
        !source)
        return {};
    BSTR secret = nullptr;
    std::string password;
    if (SUCCEEDED(source->GetOpenPassword(&secret)) && secret) {
        password = com::BstrToUtf8(secret);
        std::fill(secret, secret + SysStringLen(secret), u'\0');
    }
    SysFreeString(secret);
    return password;
}

namespace {

void Wipe(std::string& secret) {
    volatile char* p = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        p[i] = 0;
    secret.clear();
}

// How long a stopped run waits for the destination in progress before it leaves it behind.
constexpr std::chrono::milliseconds kStopGrace{400};

// Outputs of one run never overwrite one another: a destination named like one before it in
// the task takes the next free "<stem> (<n>)<ext>" (a folder of pulled-out pictures names
// its files itself).
void GiveOutputsTheirOwnNames(officeconv::ConvertTask& task) {
    std::set<std::string> taken;
    for (auto& doc : task.documents)
        for (auto& dest : doc.destinations) {
            if (dest.filetype == kConvExtractImages)
                continue;
            const fs::path path = fs::path(dest.filename).lexically_normal();
            fs::path name = path;
            for (int n = 2; taken.contains(name.string()); ++n)
                name = path.parent_path() / (path.stem().string() + " (" + std::to_string(n) + ")" +
                                             path.extension().string());
            taken.insert(name.string());
            if (name != path)
                dest.filename = name.string();
        }
}

// What a destination's own thread and the run share; the run may leave the thread behind.
struct DestinationState {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    HRESULT result = E_FAIL;
    std::atomic<bool> stop{false};
};

} // namespace

std::vector<std::thread>
CKivOfficeUniversalConverter::MakeOfficeStepsAhead(const officeconv::ConvertTask& task,
                                                   const std::string& workDir,
                                                   const officeconv::JobContext& context) {
    std::map<std::string, bool> seen;
    std::vector<std::pair<size_t, size_t>> work;
    for (size_t d = 0; d < task.documents.size(); ++d)
        for (size_t k = 0; k < task.documents[d].destinations.size(); ++k) {
            auto key = officeconv::OfficeStepKey(
                task.documents[d], task.documents[d].destinations[k], static_cast<int>(d));
            if (key && seen.emplace(*key, true).second)
                work.emplace_back(d, k);
        }
    // The engine instances start while the sources are prepared.
    conversion::WarmOfficeEngine(
        static_cast<int>(std::min<size_t>(work.size(), conversion::OfficeInstanceLimit())));
    if (work.size() < 2)
        return {}; // one engine call gains nothing from being made ahead
    // Import steps in-process, in parallel; then one engine batch per filter.
    auto prepared =
        std::make_shared<std::vector<std::optional<officeconv::OfficeWork>>>(work.size());
    {
        std::atomic<size_t> next{0};
        auto worker = [&] {
            CoInitializeEx(nullptr, COINIT_MULTITHREADED);
            for (size_t i; (i = next++) < work.size() && !stop_;) {
                const auto& doc = task.documents[work[i].first];
                officeconv::JobContext c = context;
                c.documentIndex = static_cast<int>(work[i].first);
                c.stop = &stop_;
                c.password = PasswordOf(doc.id);
                const std::string dir = (fs::path(workDir) / "ahead" / std::to_string(i)).string();
                (*prepared)[i] = officeconv::PrepareOfficeStep(
                    doc, doc.destinations[work[i].second], dir, "a" + std::to_string(i), c);
                Wipe(c.password);
            }
            CoUninitialize();
        };
        std::vector<std::thread> threads;
        const unsigned n = std::clamp(std::thread::hardware_concurrency(), 1u, 8u);
        for (unsigned t = 1; t < n; ++t)
            threads.emplace_back(worker);
        worker();
        for (auto& t : threads)
            t.join();
    }
    std::map<std::pair<std::string, std::string>, std::vector<size_t>> groups;
    for (size_t i = 0; i < prepared->size(); ++i)
        if ((*prepared)[i])
            groups[{(*prepared)[i]->filter, (*prepared)[i]->inFilter}].push_back(i);
    // The steps are pending until their batch hands each result on; the destinations take
    // them as they come.
    std::shared_ptr<officeconv::OfficeAhead> ahead = context.ahead;
    {
        std::lock_guard lock(ahead->mutex);
        for (auto& p : *prepared)
            if (p)
                ahead->pending.insert(p->key);
    }
    std::vector<std::thread> calls;
    size_t index = 0;
    for (auto& [filter, members] : groups) {
        conversion::OfficeBatch batch;
        batch.filter = filter.first;
        batch.inFilter = filter.second;
        batch.outDir = (fs::path(workDir) / "ahead-out" / std::to_string(index++)).string();
        batch.timeLimitPerFile = officeTimeLimit_;
        batch.stop = &stop_;
        for (size_t i : members)
            batch.inputs.push_back((*prepared)[i]->input);
        batch.done = [ahead, prepared, members](size_t j, const conversion::OfficeOutput& out) {
            const std::string& key = (*prepared)[members[j]]->key;
            {
                std::lock_guard lock(ahead->mutex);
                ahead->files[key] = {out.file, out.status};
                ahead->pending.erase(key);
            }
            ahead->changed.notify_all();
        };
        calls.emplace_back([batch = std::move(batch)] { conversion::RunOfficeBatch(batch); });
    }
    return calls;
}

void CKivOfficeUniversalConverter::Run(officeconv::ConvertTask task, std::string tempRoot) {
    // Other COM servers (the book converter) are created from this thread.
    CoInitializeEx(nullptr, COINIT_MULTITHREADED);

    GiveOutputsTheirOwnNames(task);

    // A private folder for the run: the office engine's profile and the scratch copies.
    std::error_code ec;
    fs::create_directories(tempRoot, ec);
    std::string pattern = (fs::path(tempRoot) / "kivconv-XXXXXX").string();
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    std::string workDir = ::mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();

    size_t total = 0;
    for (auto& d : task.documents)
        total += d.destinations.size();
    size_t done = 0;
    LONG lastOverall = -1;
    auto overall = [&](double share) {
        LONG value = static_cast<LONG>(std::lround((static_cast<double>(done) + share) /
                                                   static_cast<double>(total) * kConvProgressMax));
        value = std::clamp<LONG>(value, 0, kConvProgressMax);
        if (value != lastOverall) {
            lastOverall = value;
            events_->FireDispatch(DISPID_ConvOnProcess, {com::Variant(value)});
        }
    };

    officeconv::JobContext context;
    context.workDir = workDir;
    context.officeTimeLimit = officeTimeLimit_;

    // Office engine steps of the whole run are made ahead, grouped by filter, each group's
    // documents shared out over several engine instances at once.
    context.ahead = std::make_shared<officeconv::OfficeAhead>();
    std::vector<std::thread> engineBatches;
#if !defined(__SANITIZE_THREAD__)
    // (The thread sanitizer loses the hand-offs of threads that fork an engine, which the
    // batches' threads do; its builds convert one document at a time.)
    if (!workDir.empty())
        engineBatches = MakeOfficeStepsAhead(task, workDir, context);
#endif

    // Destinations in task order, except that one whose engine step is still being made
    // waits for it while the others go on: each is reported as soon as it is done.
    std::vector<std::pair<size_t, size_t>> order;
    std::vector<std::optional<std::string>> keys;
    for (size_t d = 0; d < task.documents.size(); ++d)
        for (size_t k = 0; k < task.documents[d].destinations.size(); ++k) {
            order.emplace_back(d, k);
            keys.push_back(officeconv::OfficeStepKey(
                task.documents[d], task.documents[d].destinations[k], static_cast<int>(d)));
        }
    auto takeNext = [&]() -> std::optional<size_t> {
        std::unique_lock lock(context.ahead->mutex);
        while (!stop_) {
            for (size_t i = 0; i < order.size(); ++i)
                if (order[i].first != SIZE_MAX && (!keys[i] || context.ahead->Ready(*keys[i])))
                    return i;
            bool left = false;
            for (auto& o : order)
                left |= o.first != SIZE_MAX;
            if (!left)
                return std::nullopt;
            context.ahead->changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        return std::nullopt;
    };

    int index = 0;
    while (auto next = takeNext()) {
        const auto [d, k] = order[*next];
        order[*next].first = SIZE_MAX;
        auto& doc = task.documents[d];
        std::string password = PasswordOf(doc.id);
        {
            auto& dest = doc.destinations[k];
            events_->FireDispatch(DISPID_ConvOnDestinationFileStart, {com::Variant(doc.id)});
            LONG lastFile = -1;
            auto state = std::make_shared<DestinationState>();
            auto fireProgress = [&](double share) {
                // Events at whole per cent steps are plenty for a progress bar.
                LONG value = static_cast<LONG>(std::floor(share * 100)) * (kConvProgressMax / 100);
                if (value != lastFile) {
                    lastFile = value;
                    events_->FireDispatch(DISPID_ConvOnProcessFile,
                                          {com::Variant(value), com::Variant(doc.id)});
                    overall(share);
                }
            };
            officeconv::JobContext job = context;
            job.stop = &state->stop;
            job.password = password;
            job.documentIndex = static_cast<int>(d);
            job.progress = [state, &fireProgress](double share) {
                std::lock_guard lock(state->mutex);
                if (!state->abandoned && !state->stop)
                    fireProgress(share);
            };
            HRESULT hr = KIVCONV_E_WRITE;
            if (!workDir.empty()) {
                // The destination converts on a thread of its own, so a step that does not
                // come back (an in-process engine) fails this destination only, and Stop
                // never waits for it.
                auto hook = stepHook_;
                auto running = destinationThreads_;
                running->Enter();
                std::thread([state, job, doc, dest, index, hook, running]() mutable {
                    CoInitializeEx(nullptr, COINIT_MULTITHREADED);
                    if (hook)
                        hook();
                    std::vector<std::string> written;
                    job.written = &written;
                    HRESULT r = state->stop ? KIVCONV_E_STOPPED
                                            : officeconv::ConvertDestination(doc, dest, index, job);
                    Wipe(job.password);
                    if (dest.options.security) {
                        Wipe(dest.options.security->ownerPassword);
                        Wipe(dest.options.security->userPassword);
                    }
                    CoUninitialize();
                    std::lock_guard lock(state->mutex);
                    // Left behind by the run, it reports nothing: nothing it wrote stays.
                    if (state->abandoned && SUCCEEDED(r)) {
                        std::error_code ec;
                        for (const std::string& file : written)
                            fs::remove_all(file, ec);
                        r = KIVCONV_E_STOPPED;
                    }
                    state->result = r;
                    state->finished = true;
                    state->done.notify_all();
                    running->Leave();
                }).detach();
                ++index;
                const auto deadline = std::chrono::steady_clock::now() + documentTimeLimit_;
                std::unique_lock lock(state->mutex);
                while (!state->finished) {
                    if (stop_ || std::chrono::steady_clock::now() > deadline) {
                        state->stop = true;
                        hr = stop_ ? KIVCONV_E_STOPPED : KIVCONV_E_TIMEOUT;
                        break;
                    }
                    state->done.wait_for(lock, std::chrono::milliseconds(50));
                }
                // A stopped step usually ends at its next check: a moment's grace lets it
                // clear what it began, or finish, before OnComplete, without holding the
                // caller. What finished is reported as it is, so every output left in place
                // has its completion.
                if (!state->finished && stop_)
                    state->done.wait_for(lock, kStopGrace, [&] { return state->finished; });
                if (state->finished)
                    hr = state->result;
                else
                    state->abandoned = true; // it ends at its next check and removes its output
            }
            if (SUCCEEDED(hr)) {
                if (lastFile != kConvProgressMax)
                    fireProgress(1.0);
                events_->FireDispatch(DISPID_ConvOnDestinationFileComplete, {com::Variant(doc.id)});
            } else if (hr != KIVCONV_E_STOPPED) {
                events_->FireDispatch(DISPID_ConvOnError,
                                      {com::Variant(static_cast<LONG>(hr)), com::Variant(doc.id)});
            }
            ++done;
            if (!stop_)
                overall(0.0);
        }
        Wipe(password);
    }
    for (auto& t : engineBatches)
        t.join(); // stopped, they end at their next check
    for (auto& d : task.documents)
        for (auto& dest : d.destinations)
            if (dest.options.security) {
                Wipe(dest.options.security->ownerPassword);
                Wipe(dest.options.security->userPassword);
            }
    // A destination left behind may still be writing in its scratch folder; what it leaves
    // is removed with the folder it cannot find any more.
    if (!workDir.empty())
        fs::remove_all(workDir, ec);
    CoUninitialize();
    running_ = false;
    events_->FireDispatch(DISPID_ConvOnComplete, {});
}
