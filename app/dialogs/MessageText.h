// The message area of the message dialog: read-only wrapped text that finds web and mail
// addresses in itself and reports a left click on one, and asks its owner for the height its
// text needs whenever the text or its width changes (as a rich edit's resize request).
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/vcl/Controls.h"

class QTextDocument;

class TMessageText : public TCustomControl {
public:
    using TResizeRequestEvent = std::function<void(TObject* Sender, const TRect& Rect)>;
    using TLinkEvent = std::function<void(TObject* Sender, const std::string& Link)>;

    explicit TMessageText(TComponent* AOwner);
    ~TMessageText() override;

    // Display lines of the text at the current width (0 for an empty text).
    int LineCount() const;
    // The text's height at the current width.
    int TextHeight() const;
    // Addresses found in the text, in order.
    const std::vector<std::string>& Links() const { return links_; }
    // The address under a client point, or empty.
    std::string LinkAt(int X, int Y) const;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    // Asks for the size again (as after a change of text or width).
    void RequestResize();

    TResizeRequestEvent OnResizeRequest;
    TLinkEvent OnLinkClick;

protected:
    void Paint() override;
    void TextChanged() override;
    void FontChanged() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;

private:
    void Rebuild();
    std::unique_ptr<QTextDocument> doc_;
    std::vector<std::string> links_;
    int requestedWidth_ = -1;
    bool requesting_ = false;
};
