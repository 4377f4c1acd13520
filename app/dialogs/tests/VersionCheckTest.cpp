/*
 * Exercises the version check from text filter to message against a web server inside the test
 * process. Server and client share one thread, so nothing is answered until PumpUntil runs the
 * event loop; FetchNow wraps that wait for the fetch tests. The dialog test goes through
 * RunVersionCheck instead and uses a hook to read and dismiss the message.
 */
#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>

#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/MessageText.h"
#include "app/dialogs/VersionCheck.h"
#include "app/dialogs/tests/DlgTestEnv.h"
#include "platform/skin/SkinControls.h"

namespace {

using namespace TVersionCheck;

// A one-page web server on the loopback that answers every request with `response`.
class TinyServer {
public:
    explicit TinyServer(QByteArray response) : response_(std::move(response)) {
        // No port is given, so the system picks a free one and Url() reads it back; tests
        // therefore never compete for a fixed port.
        server_.listen(QHostAddress::LocalHost);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                // The socket is also the context object, so the handler is disconnected when the
                // socket is destroyed.
                QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
                    s->readAll();
                    ++requests;
                    s->write(response_);
                    // Closes only after the pending bytes are written, so the response still goes
                    // out whole.
                    s->disconnectFromHost();
                });
                // Deletion is deferred because the socket is still emitting this signal.
                QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            }
        });
    }
    std::string Url(const char* path = "/version.txt") const {
        return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
    }
    int requests = 0;

private:
    QTcpServer server_;
    QByteArray response_;
};

// Content-Length is taken from the body, so the length cases are sent as complete responses. Each
// line in extra must bring its own CRLF, because the blank line that ends the headers follows it
// directly.
QByteArray Http(const QByteArray& body, const QByteArray& status = "200 OK",
                const QByteArray& extra = {}) {
    return "HTTP/1.1 " + status +
           "\r\nContent-Type: text/plain\r\nContent-Length: " + QByteArray::number(body.size()) +
           "\r\nConnection: close\r\n" + extra + "\r\n" + body;
}

std::string FetchNow(const std::string& url, bool* returnedFirst = nullptr) {
    bool done = false;
    // "unset" differs from the empty text that stands for a refusal, so a callback that never ran
    // can't pass as one.
    std::string text = "unset";
    FetchVersionText(url, [&](const std::string& t) {
        text = t;
        done = true;
    });
    // Must be read before pumping: done still being false here shows that the callback wasn't run
    // inside the call itself.
    if (returnedFirst)
        *returnedFirst = !done;
    EXPECT_TRUE(PumpUntil([&] { return done; }, 10000));
    return text;
}

TEST(VersionCheck, AcceptsOnlyShortVersionTexts) {
    EXPECT_EQ(AcceptVersionText("2.0.1.5"), "2.0.1.5");
    EXPECT_EQ(AcceptVersionText("3,0\r\n"), "3,0\r\n");
    EXPECT_EQ(AcceptVersionText(""), "");
    // The limit lies between these two lines: 49 characters pass and 50 are refused. A refusal
    // gives an empty text, not a shortened one.
    EXPECT_EQ(AcceptVersionText(std::string(49, '1')), std::string(49, '1'));
    EXPECT_EQ(AcceptVersionText(std::string(50, '1')), "");
    EXPECT_EQ(AcceptVersionText("9 <a href=x>"), "");
    EXPECT_EQ(AcceptVersionText("2.0 www.elsewhere.example"), "");
}

TEST(VersionCheck, FetchReadsTheTextWithoutBlocking) {
    TinyServer server(Http("2.0.1.5"));
    bool returnedFirst = false;
    EXPECT_EQ(FetchNow(server.Url(), &returnedFirst), "2.0.1.5");
    EXPECT_TRUE(returnedFirst); // the call came back before the answer
    EXPECT_EQ(server.requests, 1);
}

TEST(VersionCheck, FetchRefusesWhatIsNotAShortVersion) {
    struct Case {
        const char* name;
        QByteArray response;
    };
    const Case cases[] = {
        {"over-long", Http(QByteArray(60, '1'))},
        {"exactly 50 bytes", Http(QByteArray(50, '2'))},
        {"empty", Http("")},
        {"error page", Http("1 Not found", "404 Not Found")},
        {"redirect", Http("", "302 Found", "Location: http://127.0.0.1:1/x\r\n")},
        {"not a version", Http("<html>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TinyServer server(c.response);
        EXPECT_EQ(FetchNow(server.Url()), "");
    }
    // Unsupported schemes, a malformed address and a refused connection must still reach the
    // callback with an empty text; otherwise FetchNow would wait out its ten seconds and fail.
    EXPECT_EQ(FetchNow("file:///etc/hostname"), "");
    EXPECT_EQ(FetchNow("ftp://127.0.0.1/version"), "");
    EXPECT_EQ(FetchNow("not a url"), "");
    EXPECT_EQ(FetchNow("http://127.0.0.1:1/refused"), "");
}

TEST(VersionCheck, ShowsTheMessageOnlyForANewerVersion) {
    struct Case {
        const char* fetched;
        const char* own;
        bool shown;
    };
    const Case cases[] = {
        {"2.0.1.5", "2.0.1.4", true},
        {"2.0.1.4", "2.0.1.4", false},
        {"2.0", "2.0.1.4", false},
        {"3,0", "2.9.9.9", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fetched);
        TinyServer server(Http(c.fetched));
        std::vector<std::string> texts;
        ScopedHook<std::function<void(TFormMessageDlg*)>> hook(
            TFormMessageDlg::ShowHook, [&](TFormMessageDlg* d) {
                texts.push_back(d->edMsg->Caption() + "|" + d->Caption() + "|" +
                                std::to_string(d->Buttons().size()));
                d->Buttons().front()->Click();
            });
        bool finished = false, shown = false;
        RunVersionCheck(
            server.Url(), c.own, [] { return std::string("A newer version is available"); },
            [&](bool s) {
                finished = true;
                shown = s;
            });
        // Ends the test on a timeout, as shown would then still hold its initial value and prove
        // nothing.
        ASSERT_TRUE(PumpUntil([&] { return finished; }, 10000));
        EXPECT_EQ(shown, c.shown);
        if (c.shown)
            EXPECT_EQ(texts,
                      std::vector<std::string>{std::string("A newer version is available - ") +
                                               c.fetched + "|Information|1"});
        else
            EXPECT_TRUE(texts.empty());
    }
}

TEST(VersionCheck, EndpointIsASetting) {
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // the rest of the address is free to change.
    EXPECT_EQ(VersionEndpoint().rfind("https://", 0), 0u);
}

} // namespace
