// A second start hands its arguments to the program already running on the same registry
// store, through a local socket beside the lock file. The running program listens
// (TInstanceServer); the second start connects with plain sockets, as it makes no Qt
// application, and waits until the running program says it took the arguments.
#pragma once

#include <QLocalServer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace instance {

// The socket of a name in the current registry store's folder.
std::string SocketPath(const std::string& name = "DRAVEMONT");

// Sends the arguments (empty ones are left out) and waits for the answer. Connecting is
// retried until `timeoutMs` has passed, as the running program may still be starting. True
// once the running program has taken them.
bool HandOverArguments(const std::string& socketPath, const std::vector<std::string>& arguments,
                       int timeoutMs);

// Largest message taken from one connection: arguments beyond it are refused whole.
inline constexpr qsizetype kMaxMessageBytes = 1 << 20;

class TInstanceServer {
public:
    using Handler = std::function<void(const std::vector<std::string>& arguments)>;

    TInstanceServer();
    ~TInstanceServer();
    TInstanceServer(const TInstanceServer&) = delete;
    TInstanceServer& operator=(const TInstanceServer&) = delete;

    // Listens on the path (a socket left by a killed program is replaced: the caller holds
    // the store's lock). False when the socket cannot be made.
    bool Listen(const std::string& socketPath);
    std::string ErrorString() const;
    // Arguments that came before a handler was set are handed to it at once, in order.
    void SetHandler(Handler handler);

private:
    void Accept();
    void Deliver(std::vector<std::string> arguments);

    QLocalServer server_;
    Handler handler_;
    std::vector<std::vector<std::string>> pending_;
};

} // namespace instance
