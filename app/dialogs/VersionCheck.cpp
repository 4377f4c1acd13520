/*
 * Fetches a short text over HTTP, accepts it if it can be a version, and tells the user when it is
 * newer than the program's own. RunVersionCheck hands FetchVersionText a callback that does the
 * comparing and showing; a Fetch object carries the request in between and filters the bytes
 * through AcceptVersionText. The answer arrives through the event loop, so the calling thread has
 * to run one.
 */
#include "app/dialogs/VersionCheck.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <memory>

#include "app/dialogs/MessageDlg.h"
#include "app/dialogs/Useful.h"
#include "components/KivRegistry.h"
#include "platform/vcl/SysUtils.h"

namespace TVersionCheck {
namespace {

// The first size that is refused. Reads ask for one byte more than is left up to it, so 30 bytes
// held allow 21 more, enough to notice an over-long answer without loading it whole.
constexpr qint64 kLimit = 50;

// One fetch: owns its manager and deletes itself once it has answered.
class Fetch : public QObject {
public:
    Fetch(const QUrl& url, std::function<void(const std::string&)> done, int timeoutMs)
        : done_(std::move(done)) {
        QNetworkRequest request(url);
        request.setHeader(QNetworkRequest::UserAgentHeader,
                          QStringLiteral("Microsoft Internet Explorer"));
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::ManualRedirectPolicy);
        request.setTransferTimeout(timeoutMs);
        reply_ = manager_.get(request);
        connect(reply_, &QNetworkReply::readyRead, this, [this] { Read(); });
        connect(reply_, &QNetworkReply::finished, this, [this] { Finished(); });
    }

private:
    void Read() {
        if (!reply_)
            return;
        data_ += reply_->read(kLimit - data_.size() + 1);
        if (data_.size() >= kLimit)
            Answer({}); // an over-long answer is not a version
    }
    void Finished() {
        if (!reply_)
            return;
        // With redirects left to the caller, a 302 can finish without an error, so the status is
        // tested as well: 302 / 100 is 3 and fails, 200 / 100 is 2 and passes.
        const bool ok =
            reply_->error() == QNetworkReply::NoError &&
            reply_->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() / 100 <= 2;
        if (ok)
            data_ += reply_->read(kLimit - data_.size() + 1);
        Answer(ok ? std::string(data_.constData(), data_.size()) : std::string());
    }
    void Answer(const std::string& bytes) {
        // reply_ is emptied and disconnected before abort(), which can emit finished at once and
        // would otherwise lead back into Answer.
        QNetworkReply* reply = std::exchange(reply_, nullptr);
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
        auto done = std::move(done_);
        // Deferred because this runs inside a signal of the reply, which belongs to manager_.
        // Asking for it before the callback means the object is freed even if the callback throws.
        deleteLater();
        if (done)
            done(AcceptVersionText(bytes));
    }

    QNetworkAccessManager manager_;
    QNetworkReply* reply_ = nullptr;
    QByteArray data_;
    std::function<void(const std::string&)> done_;
};

} // namespace

std::string VersionEndpoint() {
    try {
        KivRegistry reg(HKEY_LOCAL_MACHINE, "Software\\Dravemont\\Paperwick\\");
        return reg.ReadString("VersionURL", kDefaultVersionEndpoint);
    } catch (const Exception&) {
        return kDefaultVersionEndpoint;
    }
}

// The text is returned unchanged, so "2.1.0\r\n" keeps its line end, which the comparison ignores.
// A single letter or sign, as in "2.1b", refuses the whole text.
std::string AcceptVersionText(const std::string& bytes) {
    if (bytes.empty() || bytes.size() >= static_cast<size_t>(kLimit))
        return {};
    for (unsigned char c : bytes)
        if (!((c >= '0' && c <= '9') || c == '.' || c == ',' || c == ' ' || c == '\t' ||
              c == '\r' || c == '\n'))
            return {};
    return bytes;
}

void FetchVersionText(const std::string& address, std::function<void(const std::string&)> done,
                      int timeoutMs) {
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
        url.host().isEmpty()) {
        // Answered from the loop, like a fetch, so callers see one behaviour.
        QTimer::singleShot(0, [done = std::move(done)] {
            if (done)
                done({});
        });
        return;
    }
    // Has no parent and is not kept here; it deletes itself in Answer.
    new Fetch(url, std::move(done), timeoutMs);
}

void RunVersionCheck(const std::string& address, const std::string& ownVersion,
                     std::function<std::string()> newVersionText,
                     std::function<void(bool)> finished, int timeoutMs) {
    FetchVersionText(
        address,
        [ownVersion, newVersionText = std::move(newVersionText),
         finished = std::move(finished)](const std::string& fetched) {
            bool shown = false;
            try {
                if (!fetched.empty() && CompareVersionStrings(fetched, ownVersion) > 0) {
                    const std::string lead = newVersionText ? newVersionText() : std::string();
                    ShowMessageDlg(lead + " - " + fetched, kMsgInformation, MsgBtn(mbOK));
                    // Set after the message returns, so an exception from the text or the dialog
                    // still reports false.
                    shown = true;
                }
            } catch (...) {
                // A failed check shows nothing.
            }
            // Outside the try block, so it runs after a failed check too.
            if (finished)
                finished(shown);
        },
        timeoutMs);
}

} // namespace TVersionCheck
