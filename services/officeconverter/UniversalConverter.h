// CKivOfficeUniversalConverter: runs a task XML in the background and reports through
// _IKivOfficeUniversalConverterEvents.
#pragma once

#include "platform/com/ConnectionPoint.h"
#include "platform/com/Dispatch.h"
#include "platform/com/Object.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/ConvertJob.h"
#include "services/officeconverter/ConvertTask.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

class CKivOfficeUniversalConverter
    : public com::ObjectRoot,
      public com::DispatchImpl<CKivOfficeUniversalConverter, IKivOfficeUniversalConverter>,
      public com::ConnectionPointContainerImpl {
public:
    BEGIN_COM_MAP(CKivOfficeUniversalConverter)
    COM_INTERFACE_ENTRY(IKivOfficeUniversalConverter)
    COM_INTERFACE_ENTRY2(IDispatch, IKivOfficeUniversalConverter)
    COM_INTERFACE_ENTRY(IConnectionPointContainer)
    END_COM_MAP()

    CKivOfficeUniversalConverter();
    void FinalRelease();

    static std::span<const com::DispatchName> DispatchNames();
    HRESULT InvokeMember(DISPID id, WORD flags, com::DispArgs& args, VARIANT* result,
                         EXCEPINFO* excep, UINT* argErr);

    HRESULT STDMETHODCALLTYPE set_TempDirectory(BSTR folder) override;
    HRESULT STDMETHODCALLTYPE get_TempDirectory(BSTR* folder) override;
    HRESULT STDMETHODCALLTYPE set_OfficeFilesCache(IKivOfficeFilesCache* cache) override;
    HRESULT STDMETHODCALLTYPE Start(BSTR taskXml) override;
    HRESULT STDMETHODCALLTYPE Stop() override;

    // Time limit of one office engine call (tests shorten it).
    void SetOfficeTimeLimit(std::chrono::milliseconds limit) { officeTimeLimit_ = limit; }
    // Time limit of one destination, in-process engines included; past it that destination
    // fails and the run goes on.
    void SetDocumentTimeLimit(std::chrono::milliseconds limit) { documentTimeLimit_ = limit; }
    // Called on a destination's own thread before it converts (tests block it there).
    void SetStepHookForTest(std::function<void()> hook) { stepHook_ = std::move(hook); }
    bool Running() const { return running_.load(); }

private:
    void Run(officeconv::ConvertTask task, std::string tempRoot);
    std::string PasswordOf(LONG id);
    // Makes the run's import steps ahead and starts its engine batches, whose threads the
    // caller joins; their results come into the context's `ahead` as each is done.
    std::vector<std::thread> MakeOfficeStepsAhead(const officeconv::ConvertTask& task,
                                                  const std::string& workDir,
                                                  const officeconv::JobContext& context);
    void Join();

    com::ConnectionPoint* events_;
    std::mutex mutex_; // guards tempDir_, cache_ and worker_
    std::u16string tempDir_;
    com::ComPtr<IKivOfficeFilesCache> cache_;
    std::thread worker_;
    std::atomic<bool> running_{false};
    std::atomic<bool> stop_{false};
    std::chrono::milliseconds officeTimeLimit_{180000};
    std::chrono::milliseconds documentTimeLimit_{900000};
    std::function<void()> stepHook_;
    // The destination threads still running, a run's left-behind ones included.
    struct DestinationThreads {
        std::mutex mutex;
        std::condition_variable none;
        int count = 0;
        void Enter() {
            std::lock_guard lock(mutex);
            ++count;
        }
        void Leave() {
            std::lock_guard lock(mutex);
            if (--count == 0)
                none.notify_all();
        }
        void WaitForNone(std::chrono::milliseconds limit) {
            std::unique_lock lock(mutex);
            none.wait_for(lock, limit, [&] { return count == 0; });
        }
    };
    std::shared_ptr<DestinationThreads> destinationThreads_ =
        std::make_shared<DestinationThreads>();
};
