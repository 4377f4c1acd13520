// Shared pieces of the service's tests: a scratch folder, PDFs made with Qt, an event sink.
#pragma once

#include "platform/com/Com.h"
#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/UniversalConverter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace testsupport {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
struct ScratchDir {
    ScratchDir();
    ~ScratchDir();
    fs::path path;
};

// One page per text, black text on white, A5.
void MakePdf(const fs::path& path, const QStringList& pages);
std::string ReadFile(const fs::path& path);

// Escapes for an XML attribute value.
std::string Esc(const std::string& s);
// A task of one document with one destination and the options XML as given.
std::u16string Task(const std::string& source, long id, long sourceType,
                    const std::string& destination, long targetType,
                    const std::string& options = "");

struct Event {
    DISPID id;
    std::vector<LONG> args;
    std::thread::id thread;
};

class EventSink : public com::ObjectRoot, public com::SinkDispatch {
public:
    BEGIN_COM_MAP(EventSink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__IKivOfficeUniversalConverterEvents, IDispatch)
    END_COM_MAP()

    HRESULT OnEvent(DISPID id, com::DispArgs& args) override;

    std::vector<Event> Events();
    bool Completed();
    // Pumps the calling thread's apartment until OnComplete arrived or the time ran out.
    bool PumpUntilComplete(int seconds);

private:
    std::mutex mutex_;
    std::vector<Event> events_;
};

// A converter with an event sink advised on the test's thread and a private temp folder.
class ConverterFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitialize(nullptr), S_OK);
        converter = com::MakeObject<CKivOfficeUniversalConverter>();
        sink = com::MakeObject<EventSink>();
        ASSERT_EQ(com::Advise(static_cast<IKivOfficeUniversalConverter*>(converter.Get()),
                              static_cast<IDispatch*>(sink.Get()),
                              DIID__IKivOfficeUniversalConverterEvents, &cookie),
                  S_OK);
        com::Bstr temp((dir.path / "temp").string());
        ASSERT_EQ(converter->set_TempDirectory(temp), S_OK);
    }
    void TearDown() override {
        if (converter) {
            converter->Stop();
            com::Unadvise(static_cast<IKivOfficeUniversalConverter*>(converter.Get()),
                          DIID__IKivOfficeUniversalConverterEvents, cookie);
        }
        converter = nullptr;
        sink = nullptr;
        CoUninitialize();
    }
    HRESULT Start(const std::u16string& task) {
        com::Bstr text(task);
        return converter->Start(text);
    }
    std::vector<DISPID> Ids() {
        std::vector<DISPID> ids;
        for (auto& e : sink->Events())
            ids.push_back(e.id);
        return ids;
    }
    // The arguments of each error event.
    std::vector<std::vector<LONG>> Errors() {
        std::vector<std::vector<LONG>> errors;
        for (auto& e : sink->Events())
            if (e.id == DISPID_ConvOnError)
                errors.push_back(e.args);
        return errors;
    }
    // The ids of the completion events, in the order they came.
    std::vector<LONG> Completed() {
        std::vector<LONG> ids;
        for (auto& e : sink->Events())
            if (e.id == DISPID_ConvOnDestinationFileComplete)
                ids.push_back(e.args.at(0));
        return ids;
    }

    ScratchDir dir;
    com::ComPtr<CKivOfficeUniversalConverter> converter;
    com::ComPtr<EventSink> sink;
    DWORD cookie = 0;
};

} // namespace testsupport
