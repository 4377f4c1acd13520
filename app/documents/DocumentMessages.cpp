/*
 * Routes each notice to the main window first and the preview second. Posting queues the message
 * and returns, while sending waits until each window has handled it. A handle not yet bound yields
 * FALSE or 0 instead of a call.
 */
#include "app/documents/DocumentMessages.h"

void TDocumentNotifier::PostNotify(UINT msg, WPARAM w, LPARAM l) const {
    PostToMain(msg, w, l);
    PostToPreview(msg, w, l);
}

LRESULT TDocumentNotifier::SendNotify(const TNotifyMessage& message) const {
    if (FMain)
        SendMessage(FMain, message.Msg, message.WParam, message.LParam);
    return SendToPreview(message.Msg, message.WParam, message.LParam);
}

BOOL TDocumentNotifier::PostToPreview(UINT msg, WPARAM w, LPARAM l) const {
    return FPreview ? PostMessage(FPreview, msg, w, l) : FALSE;
}

LRESULT TDocumentNotifier::SendToPreview(UINT msg, WPARAM w, LPARAM l) const {
    return FPreview ? SendMessage(FPreview, msg, w, l) : 0;
}

BOOL TDocumentNotifier::PostToMain(UINT msg, WPARAM w, LPARAM l) const {
    return FMain ? PostMessage(FMain, msg, w, l) : FALSE;
}
