/*
 * Converts one file by running LibreOffice as a separate process. RunOffice finds the program,
 * builds the command line from an OfficeRun, polls the child until it ends, is stopped or runs out
 * of time, and then looks for the output file. OfficeFilterFor supplies strings made of an
 * extension, a colon and a filter name, and RunOffice later takes the extension back out of such a
 * string to work out which file name to expect. Both uses have to stay in step.
 */
#include "services/officeconverter/OfficeEngine.h"

#include "services/interfaces/OfficeConverter.h"
#include "services/officeconverter/ConvertTask.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <filesystem>
#include <signal.h>
#include <unistd.h>

namespace officeconv {

// Searches PATH for both common command names and takes the first hit.
std::string FindOfficeEngine() {
    for (const char* name : {"soffice", "libreoffice"}) {
        QString path = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (!path.isEmpty())
            return path.toStdString();
    }
    return {};
}

std::string OfficeFilterFor(LONG target) {
    switch (target) {
    case kPdf:
        return "pdf:writer_pdf_Export";
    case kDoc:
        return "doc:MS Word 97";
    case kDocx:
        return "docx:MS Word 2007 XML";
    case kRtf:
        return "rtf:Rich Text Format";
    case kOdt:
        return "odt:writer8";
    case kTxt:
        return "txt:Text (encoded):UTF8";
    case kHtml:
        return "html:HTML (StarWriter)";
    default:
        return {};
    }
}

HRESULT RunOffice(const OfficeRun& run, std::string& output) {
    output.clear();
    std::string program = FindOfficeEngine();
    if (program.empty())
        return KIVCONV_E_NOENGINE;

    QStringList args;
    // The profile folder is passed as a URL, so it has to be fully encoded: a space in the path
    // becomes %20.
    args << QStringLiteral("--headless") << QStringLiteral("--norestore")
         << QStringLiteral("--nologo") << QStringLiteral("--nodefault")
         << QStringLiteral("--nolockcheck")
         << QStringLiteral("-env:UserInstallation=") +
                QUrl::fromLocalFile(QString::fromStdString(run.profileDir))
                    .toString(QUrl::FullyEncoded);
    if (!run.inFilter.empty())
        args << QStringLiteral("--infilter=") + QString::fromStdString(run.inFilter);
    args << QStringLiteral("--convert-to") << QString::fromStdString(run.filter)
         << QStringLiteral("--outdir") << QString::fromStdString(run.outDir)
         << QString::fromStdString(run.input);

    QProcess proc;
    proc.setProgram(QString::fromStdString(program));
    proc.setArguments(args);
    // One pipe for both output streams, so the loop below has a single one to drain.
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.setStandardInputFile(QProcess::nullDevice());
    // The engine keeps its own settings and caches inside the private profile.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), QString::fromStdString(run.profileDir));
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    proc.setProcessEnvironment(env);
    // The engine's launcher forks the real office process: a group of their own lets one
    // signal end them all.
    proc.setChildProcessModifier([] { ::setsid(); });
    proc.start();
    if (!proc.waitForStarted(30000))
        return KIVCONV_E_NOENGINE;
    // Read now, because processId() is 0 once the process has ended. setsid made the child leader
    // of its own group, so its id is also the group's, and the negated id signals all members.
    const qint64 group = proc.processId();
    auto killGroup = [group] {
        if (group > 0)
            ::kill(static_cast<pid_t>(-group), SIGKILL);
    };

    auto deadline = std::chrono::steady_clock::now() + run.timeLimit;
    while (!proc.waitForFinished(100)) {
        // waitForFinished is also false for a process that is no longer running, so the state
        // tells that case from a plain 100 ms timeout.
        if (proc.state() == QProcess::NotRunning)
            break;
        proc.readAll(); // keep the pipe from filling
        bool stopped = run.stop && run.stop->load();
        if (stopped || std::chrono::steady_clock::now() > deadline) {
            killGroup();
            proc.waitForFinished(5000);
            return stopped ? KIVCONV_E_STOPPED : KIVCONV_E_TIMEOUT;
        }
    }
    killGroup(); // nothing of the engine outlives its conversion
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        return KIVCONV_E_ENGINE;

    // The engine writes <stem>.<extension of the filter>.
    std::string ext = run.filter.substr(0, run.filter.find(':'));
    // With input a.b.doc and filter "docx:MS Word 2007 XML" this is a.b.docx, as stem() drops only
    // the last extension.
    std::filesystem::path written = std::filesystem::path(run.outDir) /
                                    (std::filesystem::path(run.input).stem().string() + "." + ext);
    std::error_code ec;
    // A zero exit code alone is not taken as success: the file has to exist and hold something.
    if (!std::filesystem::is_regular_file(written, ec) ||
        std::filesystem::file_size(written, ec) == 0)
        return KIVCONV_E_ENGINE;
    output = written.string();
    return S_OK;
}

} // namespace officeconv
