/*
 * Makes the input of the converter tests and collects what the converter reports. Task builds the
 * XML that a test hands to Start, and the resulting events reach OnEvent, which stores them under
 * a mutex together with the thread they came on. PumpUntilComplete runs the waiting thread's
 * apartment so that calls can be delivered there, and looks through the same list for the
 * completion event. A Qt application is set up around the whole test run, because drawing text
 * needs one.
 */
#include "services/officeconverter/tests/TestSupport.h"
#include "platform/xml/XmlEscape.h"

#include <QGuiApplication>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <unistd.h>

namespace testsupport {

namespace {

// Fonts for QPdfWriter and the watermark need a GUI application.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // QGuiApplication keeps references to argc and argv, so both must live at least as long as
        // it does.
        static int argc = 1;
        static char name[] = "officeconverter_tests";
        static char* argv[] = {name, nullptr};
        app_ = new QGuiApplication(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QGuiApplication* app_ = nullptr;
};

// Registration happens during static initialization, before the tests run. GoogleTest takes
// ownership of the environment and deletes it.
[[maybe_unused]] ::testing::Environment* const g_qt =
    ::testing::AddGlobalTestEnvironment(new QtEnvironment);

std::atomic<int> g_counter{0};

} // namespace

ScratchDir::ScratchDir() {
    // The process id separates test programs running side by side, and the counter separates
    // folders within one, as in officeconv_4711_1 and officeconv_4711_2.
    path = fs::temp_directory_path() /
           ("officeconv_" + std::to_string(::getpid()) + "_" + std::to_string(++g_counter));
    // Process ids are reused, so a folder of the same name may be left from an earlier run.
    fs::remove_all(path);
    fs::create_directories(path);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // The error code overload doesn't throw on a failed removal, and an exception leaving a
    // destructor would end the program.
    fs::remove_all(path, ec);
}

void MakePdf(const fs::path& path, const QStringList& pages) {
    QPdfWriter writer(QString::fromStdString(path.string()));
    writer.setPageSize(QPageSize(QPageSize::A5));
    // At 72 dots per inch one unit is one point. A5 is about 420 by 595 points, so the block
    // starting at y = 300 falls in the lower half.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        // The painter already starts on a first page, so a new one is needed only between texts.
        if (i > 0)
            writer.newPage();
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPixelSize(24);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(QPointF(40, 80), pages[i]);
        // A solid block to sample: red, in the lower half.
        painter.fillRect(QRectF(40, 300, 200, 100), QColor(255, 0, 0));
    }
    painter.end();
}

std::string ReadFile(const fs::path& path) {
    // A file that can't be opened reads as an empty string, the same as an empty file.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string Esc(const std::string& s) {
    return xml::EscapeAttribute(s);
}

std::u16string Task(const std::string& source, long id, long sourceType,
                    const std::string& destination, long targetType, const std::string& options) {
    // The paths are escaped, but the options go in as they are because they are markup themselves.
    std::string xml = "<Paperwick><Document><Source filename=\"" + Esc(source) + "\" id=\"" +
                      std::to_string(id) + "\" filetype=\"" + std::to_string(sourceType) +
                      "\"/><Destinations><Destination filename=\"" + Esc(destination) +
                      "\" filetype=\"" + std::to_string(targetType) + "\">" + options +
                      "</Destination></Destinations></Document></Paperwick>";
    return std::u16string(xml.begin(), xml.end());
}

HRESULT EventSink::OnEvent(DISPID id, com::DispArgs& args) {
    Event e{id, {}, std::this_thread::get_id()};
    for (UINT i = 0; i < args.Count(); ++i) {
        LONG v = 0;
        // An argument that can't be read as a LONG refuses the whole event, and nothing of it is
        // stored.
        if (FAILED(args.GetLong(i, v)))
            return DISP_E_TYPEMISMATCH;
        e.args.push_back(v);
    }
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(e));
    return S_OK;
}

std::vector<Event> EventSink::Events() {
    std::lock_guard lock(mutex_);
    // The caller gets a copy, so it can walk the list while further events arrive.
    return events_;
}

bool EventSink::Completed() {
    std::lock_guard lock(mutex_);
    for (auto& e : events_)
        if (e.id == DISPID_ConvOnComplete)
            return true;
    return false;
}

bool EventSink::PumpUntilComplete(int seconds) {
    // The steady clock keeps the limit right when the system time is changed. With zero seconds
    // the result is false without any pumping.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        com::PumpApartment();
        if (Completed())
            return true;
        // The pause keeps the loop from using a full core and delays noticing completion by about
        // 10 milliseconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

} // namespace testsupport
