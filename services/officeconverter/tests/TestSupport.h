// Shared pieces of the service's tests: a scratch folder, PDFs made with Qt, an event sink.
#pragma once

#include "platform/com/Com.h"
#include "services/interfaces/OfficeConverter.h"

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

class EventSink : public com::ObjectRoot, public IDispatch {
public:
    BEGIN_COM_MAP(EventSink)
    COM_INTERFACE_ENTRY(IDispatch)
    COM_INTERFACE_ENTRY_IID(DIID__IKivOfficeUniversalConverterEvents, IDispatch)
    END_COM_MAP()

    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override;
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override;
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override;
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                     EXCEPINFO*, UINT*) override;

    std::vector<Event> Events();
    bool Completed();
    // Pumps the calling thread's apartment until OnComplete arrived or the time ran out.
    bool PumpUntilComplete(int seconds);

private:
    std::mutex mutex_;
    std::vector<Event> events_;
};

} // namespace testsupport
