/*
 * Finds outside programs and runs them to their end through QProcess. RunEngine resolves the name,
 * sets up streams, environment and the child's own session, then waits in short steps so that the
 * stop flag or the deadline can cut in. Once the program has started, each way out kills its whole
 * process group.
 */
#include "services/conversion/EngineProcess.h"

#include <QProcess>
#include <QStandardPaths>

#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace conversion {

std::string FindProgram(const std::string& name) {
    // A name with a slash is taken as a path and never looked up on PATH.
    if (name.find('/') != std::string::npos)
        return ::access(name.c_str(), X_OK) == 0 ? name : std::string();
    return QStandardPaths::findExecutable(QString::fromStdString(name)).toStdString();
}

EngineResult RunEngine(const EngineCall& call) {
    EngineResult result;
    const std::string program = FindProgram(call.program);
    if (program.empty()) {
        result.status = EngineStatus::NotFound;
        return result;
    }
    QStringList args;
    for (const std::string& a : call.args)
        args << QString::fromStdString(a);

    QProcess proc;
    proc.setProgram(QString::fromStdString(program));
    proc.setArguments(args);
    if (!call.workDir.empty())
        proc.setWorkingDirectory(QString::fromStdString(call.workDir));
    proc.setStandardInputFile(QProcess::nullDevice());
    if (call.stdoutFile.empty())
        proc.setStandardOutputFile(QProcess::nullDevice());
    else
        proc.setStandardOutputFile(QString::fromStdString(call.stdoutFile));
    proc.setStandardErrorFile(QProcess::nullDevice());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Removals come before additions, so a variable named in both lists ends up set.
    for (const std::string& name : call.unsetEnv)
        env.remove(QString::fromStdString(name));
    for (const auto& [name, value] : call.env)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    proc.setProcessEnvironment(env);
    const bool noNetwork = call.noNetwork;
    // Launchers fork the real program: a group of their own lets one signal end them all.
    proc.setChildProcessModifier([noNetwork] {
        ::setsid();
        // A network namespace of its own has only a loopback that is down; an unprivileged
        // user gets one inside a user namespace. Where neither is allowed the call goes on.
        if (noNetwork && ::unshare(CLONE_NEWNET) != 0)
            ::unshare(CLONE_NEWUSER | CLONE_NEWNET);
    });
    proc.start();
    if (!proc.waitForStarted(30000)) {
        result.status = EngineStatus::NotFound;
        return result;
    }
    // setsid() made the child the leader of its own group, so its process id is also the group id.
    // It is taken now because QProcess reports 0 once the program has ended.
    const qint64 group = proc.processId();
    result.processGroup = static_cast<long>(group);
    auto killGroup = [group] {
        if (group > 0)
            ::kill(static_cast<pid_t>(-group), SIGKILL);
    };

    const auto deadline = std::chrono::steady_clock::now() + call.timeLimit;
    while (!proc.waitForFinished(50)) {
        // waitForFinished also returns false for a process that is no longer running; without this
        // test the loop would go on to the deadline and report a timeout.
        if (proc.state() == QProcess::NotRunning)
            break;
        const bool stopped = call.stop && call.stop->load();
        if (stopped || std::chrono::steady_clock::now() > deadline) {
            killGroup();
            // Gives QProcess up to five seconds to collect the killed child.
            proc.waitForFinished(5000);
            // When both apply, a stop wins over the timeout.
            result.status = stopped ? EngineStatus::Stopped : EngineStatus::TimedOut;
            return result;
        }
    }
    killGroup(); // nothing the program left running outlives its call
    result.exitCode = proc.exitCode();
    result.status = proc.exitStatus() == QProcess::NormalExit && proc.exitCode() == 0
                        ? EngineStatus::Ok
                        : EngineStatus::Failed;
    return result;
}

} // namespace conversion
