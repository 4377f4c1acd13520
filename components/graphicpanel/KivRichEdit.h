// A skinned, windowless label for short marked-up text: bold, italic, underline and strikeout
// switches, colours and links with their own normal and hover styles. It wraps at blanks,
// draws into a cached bitmap, shows links with a hand cursor, reports link enter, leave and
// click, and opens a clicked link unless the click handler says otherwise.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/skin/SkinControl.h"

enum TKivAlignText { altLeft, altRight, altCenter, altWidth };

class TKivRichEdit : public TspGraphicSkinControl {
public:
    using TLinkClickEvent = std::function<void(TObject* Sender, const std::string& Link,
                                               const std::string& LinkText, bool& Defaul)>;
    using TLinkEvent =
        std::function<void(TObject* Sender, const std::string& Link, const std::string& LinkText)>;

    struct FontState {
        int Height = 14;
        TFontStyles Style;
        TColor Color = 0;
    };
    struct LinkInfo {
        size_t TargetStart = 0, TargetEnd = 0; // positions in Text
        size_t TextStart = 0, TextEnd = 0;
    };
    struct LinkRect {
        TRect Rect;
        int Link = -1;
    };
    struct OneString {
        std::string Text; // markup included
        int Width = 0;
        int WordCount = 0;
        size_t Start = 0; // position in Text
    };

    explicit TKivRichEdit(TComponent* AOwner);
    ~TKivRichEdit() override;

    const std::string& Text() const { return richText_; }
    void SetText(const std::string& Value);
    TKivAlignText AlignText() const { return alignText_; }
    void SetAlignText(TKivAlignText Value);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool Value);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool Value);
    const std::string& SkinDataNameLink() const { return skinDataNameLink_; }
    void SetSkinDataNameLink(const std::string& Value);
    void SetSkinData(TspSkinData* Value) override;
    void ChangeSkinData() override;
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;

    TLinkClickEvent OnLinkClick;
    TLinkEvent OnLinkEnter;
    TLinkEvent OnLinkLeave;

    // Opens a clicked link's target; replaceable so tests and hosts decide. The default
    // hands web and mail addresses to the desktop and refuses everything else.
    static std::function<void(const std::string& Target)> OpenLinkHook;
    static void DefaultOpenLink(const std::string& Target);

    // The link whose rectangle holds the point (first in creation order), else -1.
    int HitTest(int X, int Y) const;
    void GenerateBitmap();
    // The cached text bitmap (null until the next paint or GenerateBitmap).
    TBitmap* TextBitmap() const { return bitmap_.get(); }
    const std::vector<LinkInfo>& Links() const { return links_; }
    const std::vector<LinkRect>& LinkRects() const { return linkRects_; }
    std::vector<OneString> CreateStringList();
    int HoverLink() const { return hover_; }
    std::string LinkTarget(int link) const;
    std::string LinkText(int link) const;
    const FontState& TextFont() const { return textFont_; }
    const FontState& LinkNormalFont() const { return linkNormalFont_; }
    const FontState& LinkActiveFont() const { return linkActiveFont_; }

protected:
    void Dispatch(void* Message) override;
    void Paint() override;
    void Resize() override;
    void MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void MouseMove(TShiftState Shift, int X, int Y) override;
    void MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) override;
    void CMMouseLeave(TMessage& Message);

private:
    enum WhichFont { wfText, wfLinkNormal, wfLinkActive };
    void LoadSkin();
    void LoadFont(WhichFont which);
    void SetFontParam(const FontState& f);
    void DropBitmap() { bitmap_.reset(); }
    void DrawOneString(const OneString& line, int top, int bottom);
    // Applies the tag at `pos` of the line; answers its length, 0 when none is accepted there.
    size_t ApplyTag(const OneString& line, size_t pos, int& x, int top, int bottom);
    void ChangeHover(int link);

    std::string richText_;
    TKivAlignText alignText_ = altLeft;
    bool autoSize_ = false;
    bool transparent_ = true;
    std::string skinDataNameLink_ = "stdlabel";
    FontState textFont_, linkNormalFont_, linkActiveFont_;
    std::unique_ptr<TBitmap> bitmap_;
    std::vector<LinkInfo> links_;
    std::vector<LinkRect> linkRects_;
    int hover_ = -1, pressed_ = -1;
    bool mousePressed_ = false;
    bool inLink_ = false;
    int currentLink_ = -1;
};
