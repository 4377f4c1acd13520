// runtask: runs one conversion task XML through the registered conversion service (store
// named by FOLIOPORT_REGISTRY), printing each event as one line:
//
//   runtask TASK_XML_FILE
//
// Exits 0 only when OnComplete arrived and no OnError did; 1 when a document failed or the
// run did not complete; 2 for a usage error or an unreadable task file; 3 when the service
// cannot be created or refuses the task.
#include "platform/com/Activation.h"
#include "platform/com/Com.h"
#include "platform/com/Dispatch.h"
#include "platform/text/Text.h"
#include "services/interfaces/OfficeConverter.h"

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

class PrintingSink : public com::ObjectRoot, public com::SinkDispatch {
public:
    BEGIN_COM_MAP(PrintingSink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__IKivOfficeUniversalConverterEvents, IDispatch)
    END_COM_MAP()

    HRESULT OnEvent(DISPID id, com::DispArgs& args) override {
        LONG a = 0, b = 0;
        if (args.Count() > 0)
            args.GetLong(0, a);
        if (args.Count() > 1)
            args.GetLong(1, b);
        switch (id) {
        case DISPID_ConvOnDestinationFileStart:
            std::printf("OnDestinationFileStart id=%ld\n", static_cast<long>(a));
            break;
        case DISPID_ConvOnDestinationFileComplete:
            std::printf("OnDestinationFileComplete id=%ld\n", static_cast<long>(a));
            break;
        case DISPID_ConvOnProcessFile:
            std::printf("OnProcessFile progress=%ld id=%ld\n", static_cast<long>(a),
                        static_cast<long>(b));
            break;
        case DISPID_ConvOnProcess:
            std::printf("OnProcess progress=%ld\n", static_cast<long>(a));
            break;
        case DISPID_ConvOnError:
            std::printf("OnError code=0x%08X id=%ld\n",
                        static_cast<unsigned>(static_cast<uint32_t>(a)), static_cast<long>(b));
            errors = true;
            break;
        case DISPID_ConvOnComplete:
            std::printf("OnComplete\n");
            complete = true;
            break;
        default:
            std::printf("Event %ld\n", static_cast<long>(id));
            break;
        }
        std::fflush(stdout);
        return S_OK;
    }
    std::atomic<bool> complete{false}, errors{false};
};

// UTF-16 with its byte-order mark, or UTF-8.
bool ReadTask(const char* path, std::u16string& task) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string bytes = ss.str();
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE) {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
            task.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                                 (static_cast<unsigned char>(bytes[i + 1]) << 8)));
        return true;
    }
    std::string_view utf8 = bytes;
    if (utf8.starts_with("\xEF\xBB\xBF"))
        utf8.remove_prefix(3);
    task = text::Utf8ToUtf16(utf8);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: runtask TASK_XML_FILE\n");
        return 2;
    }
    std::u16string task;
    if (!ReadTask(argv[1], task)) {
        std::fprintf(stderr, "runtask: cannot read %s\n", argv[1]);
        return 2;
    }
    // Pictures and watermarks need fonts and image formats, not a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);

    // Outlive the wake handler, which a service thread may be running while it is cleared.
    static std::mutex mutex;
    static std::condition_variable posted;
    static bool pending = false;
    CoInitialize(nullptr);
    int code = 3;
    {
        com::ComPtr<IKivOfficeUniversalConverter> converter;
        HRESULT hr = com::CreateInstance(kOfficeUniversalConverterProgId, converter);
        if (FAILED(hr) || !converter) {
            std::fprintf(stderr, "runtask: the conversion service cannot be created (0x%08X)\n",
                         static_cast<unsigned>(hr));
            CoUninitialize();
            return 3;
        }
        // A private scratch folder, removed at the end.
        std::string pattern = (std::filesystem::temp_directory_path() / "runtask-XXXXXX").string();
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        const std::string temp = ::mkdtemp(buf.data()) ? buf.data() : std::string();
        if (!temp.empty()) {
            com::Bstr folder(temp);
            converter->set_TempDirectory(folder);
        }
        auto sink = com::MakeObject<PrintingSink>();
        DWORD cookie = 0;
        com::Advise(converter.Get(), static_cast<IDispatch*>(sink.Get()),
                    DIID__IKivOfficeUniversalConverterEvents, &cookie);
        com::Bstr xml(task);
        hr = converter->Start(xml);
        if (FAILED(hr)) {
            std::printf("Start refused code=0x%08X\n", static_cast<unsigned>(hr));
        } else {
            // Woken by each event the service posts, so the run ends when its last one does.
            com::SetApartmentWakeHandler(com::CurrentApartment(), [] {
                std::lock_guard lock(mutex);
                pending = true;
                posted.notify_one();
            });
            while (!sink->complete) {
                com::PumpApartment();
                std::unique_lock lock(mutex);
                posted.wait_for(lock, std::chrono::milliseconds(100),
                                [&] { return pending || sink->complete; });
                pending = false;
            }
            com::SetApartmentWakeHandler(com::CurrentApartment(), {});
            code = sink->errors ? 1 : 0;
        }
        com::Unadvise(converter.Get(), DIID__IKivOfficeUniversalConverterEvents, cookie);
        converter = nullptr;
        std::error_code ec;
        if (!temp.empty())
            std::filesystem::remove_all(temp, ec);
    }
    CoUninitialize();
    // The run is over and its engines are gone; Qt's own teardown would first read the whole
    // font configuration (a tenth of a second) only to free it.
    std::fflush(stdout);
    std::_Exit(code);
}
