// Costs of the message queue: posting and dispatching on one thread, a cross-thread
// SendMessage round trip, and Synchronize from a worker.
#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"

namespace {

void BM_PostAndDispatch(benchmark::State& state) {
    Application->Initialize();
    long handled = 0;
    HWND wnd = AllocateHWnd([&](TMessage&) { ++handled; });
    for (auto _ : state) {
        for (int i = 0; i < 100; ++i)
            PostMessage(wnd, WM_USER, i, 0);
        vcl::msgq::PumpThread();
    }
    state.SetItemsProcessed(handled);
    DeallocateHWnd(wnd);
}
BENCHMARK(BM_PostAndDispatch);

// Pumps the calling thread until `flag` is set.
void PumpUntil(const std::atomic<bool>& flag) {
    while (!flag) {
        vcl::msgq::PumpThread();
        vcl::msgq::WaitForWork(1);
    }
}

// A worker sends to a window of the thread that runs the benchmark loop, which pumps.
void BM_CrossThreadSend(benchmark::State& state) {
    Application->Initialize();
    HWND wnd = AllocateHWnd([](TMessage& m) { m.Result = m.WParam + 1; });
    std::atomic<bool> stop{false}, done{false};
    std::atomic<long> answered{0};
    std::thread worker([&] {
        while (!stop)
            if (SendMessage(wnd, WM_USER, 1, 0) == 2)
                ++answered;
        done = true;
    });
    for (auto _ : state) {
        long before = answered;
        while (answered == before) {
            vcl::msgq::PumpThread();
            vcl::msgq::WaitForWork(1);
        }
    }
    stop = true;
    PumpUntil(done);
    worker.join();
    DeallocateHWnd(wnd);
}
BENCHMARK(BM_CrossThreadSend);

void BM_Synchronize(benchmark::State& state) {
    Application->Initialize();
    std::atomic<bool> stop{false}, done{false};
    std::atomic<long> calls{0};
    std::thread worker([&] {
        while (!stop)
            TThread::Synchronize(nullptr, [&] { ++calls; });
        done = true;
    });
    for (auto _ : state) {
        long before = calls;
        while (calls == before) {
            vcl::msgq::PumpThread();
            vcl::msgq::WaitForWork(1);
        }
    }
    stop = true;
    PumpUntil(done);
    worker.join();
}
BENCHMARK(BM_Synchronize);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
