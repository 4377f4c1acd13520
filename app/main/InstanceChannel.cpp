/*
 * Passes a list of strings from one process to another over a Unix socket. The sender connects,
 * trying again while nobody listens, writes one encoded message and waits for a fixed answer. The
 * receiver gathers the bytes of each connection until a whole message decodes, gives the arguments
 * to its handler or queues them while none is set, and only then answers and disconnects. The
 * sender works with plain polls against one deadline, while the receiver depends on Qt's event
 * loop.
 */
#include "app/main/InstanceChannel.h"

#include "platform/registry/Registry.h"

#include <QLocalSocket>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace instance {

namespace {

// Each argument ends with a zero byte; an empty argument ends the message.
std::string Encode(const std::vector<std::string>& arguments) {
    // {"a", "bc"} becomes a 0 b c 0 0, and an empty list becomes a single 0. Empty strings must be
    // left out, as one in the middle would read as the end of the message.
    std::string message;
    for (const std::string& a : arguments)
        if (!a.empty())
            message.append(a).push_back('\0');
    message.push_back('\0');
    return message;
}

// The arguments of a complete message, or false while the message is not complete.
bool Decode(const QByteArray& data, std::vector<std::string>& arguments) {
    arguments.clear();
    // For a 0 b c 0 0 the zeros are found at 1, 4 and 5; the last one sits at the start of its own
    // argument, which ends the message. Bytes after it are ignored.
    qsizetype start = 0;
    while (start < data.size()) {
        const qsizetype end = data.indexOf('\0', start);
        if (end < 0)
            return false;
        if (end == start)
            return true;
        arguments.emplace_back(data.constData() + start, static_cast<size_t>(end - start));
        start = end + 1;
    }
    return false;
}

constexpr char kTaken[] = "OK";

using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as no limit. Less than a millisecond left
// counts as 0.
int Remaining(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

bool SendAll(int fd, const std::string& data, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < data.size()) {
        pollfd p{fd, POLLOUT, 0};
        if (::poll(&p, 1, Remaining(deadline)) <= 0)
            return false;
        // MSG_NOSIGNAL turns a peer that has closed into an error return; without it SIGPIPE would
        // end the process.
        const ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno != EINTR && errno != EAGAIN)
            return false;
        if (n > 0)
            sent += static_cast<size_t>(n);
    }
    return true;
}

bool ReadAnswer(int fd, Clock::time_point deadline) {
    std::string answer;
    while (answer.size() < sizeof kTaken - 1) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, Remaining(deadline)) <= 0)
            return false;
        char buffer[8];
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero bytes means the other side closed before the full answer, as it does after aborting
        // a message that is too large.
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
        if (n > 0)
            answer.append(buffer, static_cast<size_t>(n));
    }
    return answer.compare(0, sizeof kTaken - 1, kTaken) == 0;
}

} // namespace

std::string SocketPath(const std::string& name) {
    return (std::filesystem::path(registry::StoreFolder()) / (name + ".socket")).string();
}

bool HandOverArguments(const std::string& socketPath, const std::vector<std::string>& arguments,
                       int timeoutMs) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The terminating zero has to fit in sun_path as well, so a path exactly as long as the array
    // is refused.
    if (socketPath.empty() || socketPath.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const std::string message = Encode(arguments);
    for (;;) {
        // Each try takes a new socket, since the state of one whose connect failed is unspecified.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            // Once connected there is no second try. False does not prove that the arguments were
            // lost: they may have been delivered and only the answer came too late.
            const bool taken = SendAll(fd, message, deadline) && ReadAnswer(fd, deadline);
            ::close(fd);
            return taken;
        }
        const int error = errno;
        ::close(fd);
        // Not listening yet (or any more): the running program may be starting.
        if ((error != ENOENT && error != ECONNREFUSED && error != EAGAIN) ||
            Remaining(deadline) == 0)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

TInstanceServer::TInstanceServer() {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    QObject::connect(&server_, &QLocalServer::newConnection, [this] { Accept(); });
}

TInstanceServer::~TInstanceServer() {
    server_.close();
}

bool TInstanceServer::Listen(const std::string& socketPath) {
    const QString path = QString::fromStdString(socketPath);
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

std::string TInstanceServer::ErrorString() const {
    return server_.errorString().toStdString();
}

void TInstanceServer::SetHandler(Handler handler) {
    handler_ = std::move(handler);
    if (!handler_)
        return;
    // The queue is moved out before the calls, so a handler that causes another delivery does not
    // disturb the list being walked.
    auto pending = std::move(pending_);
    pending_.clear();
    for (auto& arguments : pending)
        handler_(arguments);
}

void TInstanceServer::Deliver(std::vector<std::string> arguments) {
    if (handler_)
        handler_(arguments);
    else
        pending_.push_back(std::move(arguments));
}

void TInstanceServer::Accept() {
    while (QLocalSocket* socket = server_.nextPendingConnection()) {
        // The buffer lives as long as the handler that captures it, and collects a message that
        // arrives in several pieces.
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            std::vector<std::string> arguments;
            if (!Decode(*buffer, arguments))
                return;
            // Emptied before the delivery, so that if the handler runs an event loop and more
            // bytes arrive, the same message is not decoded twice.
            buffer->clear();
            Deliver(std::move(arguments));
            socket->write(kTaken, sizeof kTaken - 1);
            socket->flush();
            socket->disconnectFromServer();
        });
    }
}

} // namespace instance
