// The bases of everything a timeline's line container paints and hit-tests: TKivDrawItem3
// (lines, groups, selections) and TKivBaseLine3 (lines and groups). An item renders itself
// once into ItemCache through a fixed order of virtual steps and is afterwards only blitted,
// until RedrawMe or a change of size marks it stale.
#pragma once

#include <memory>
#include <string>

#include "components/KivDrawUtils.h"
#include "components/timeline/KivTimeLineParam.h"
#include "platform/gdiplus/Gdiplus.h"

class TspDataSkinControl;
class TKivSelectionSkinData;

// A picture of the skin as a bitmap the drawing helpers take; null for a missing picture.
std::unique_ptr<TBitmap> KivSkinPicture(const TspSkinData* skin, int index);

class TKivDrawItem3 {
public:
    TKivDrawItem3();
    virtual ~TKivDrawItem3();
    TKivDrawItem3(const TKivDrawItem3&) = delete;
    TKivDrawItem3& operator=(const TKivDrawItem3&) = delete;

    virtual int GetHeight();
    virtual void GetSkinData();
    virtual void SetSkinName(const std::string& name);
    virtual TFont* GetFont();
    virtual void SetSelected(bool s);
    virtual void SetVisible(bool v);
    virtual void SetEnabled(bool e);
    virtual void SetFont(TFont* font);
    virtual void SetShowHint(bool v);
    virtual bool IsVisible();
    virtual int HitTest(TPoint pt, TKivDrawItem3* item) = 0;
    virtual void Zoom() = 0;
    virtual void SetDrawRect(TRect r, bool flag);
    virtual int MouseDown(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual int MouseUp(TMouseButton button, TShiftState shift, int x, int y) = 0;
    virtual int MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                          bool& accept) = 0;
    virtual bool DblClick(TPoint pt);
    virtual void RedrawMe();
    virtual TRect GetRectForPaint() = 0;
    virtual void DrawItem(TBitmap* bitmap, Gdiplus::Graphics* graphics) = 0;
    virtual void DrawItemRect(TBitmap* bitmap, TRect r, TColor color);
    virtual void DrawInternalArea(TBitmap* bitmap, Gdiplus::Graphics* graphics, TRect r);
    virtual void DrawAfterEvent(TBitmap* bitmap, Gdiplus::Graphics* graphics);
    virtual void Draw(TBitmap* target, Gdiplus::Graphics* graphics);
    virtual void DrawBitmap(Gdiplus::Graphics* graphics, TRect r);
    virtual TRect GetItemRect(bool full) = 0;

    void SetCaption(const std::string& caption);
    void SetTLTextAlign(TKivAlignStyle align);
    // A new bitmap of w x h whose canvas font is GetFont(); the caller frees it.
    TBitmap* CreateBitmap(int w, int h);
    // The skin data of the owner when it holds a skin, else null.
    TspSkinData* OwnerSkin() const;
    // The item's skin record when it is skinned and the record is of class T.
    template <class T> T* SkinRecord() const;

    TKivTimeLineParam3* param = nullptr;
    bool Visible = true;
    bool Changed = true;
    bool Selected = false;
    bool Enabled = true;
    bool ShowHint = false;
    bool DefaultDraw = true;
    bool CursorAccepted = false;
    std::unique_ptr<Gdiplus::Bitmap> ItemCache;
    std::unique_ptr<Gdiplus::Bitmap> SkinCache;
    int MouseMode = 0;
    int Height = 0;
    int Width = 0;
    int Index = -1;
    TKivAlignStyle TLTextAlign = alsCenterCenter;
    TRect DrawRect;
    TRect PaintRect;
    std::string Caption;
    std::string Hint;
    std::unique_ptr<TFont> Font;
    TKivDrawItem3* ownerItem = nullptr;
    unsigned char ItemKind = 0;
    TKivTLItemEvent OnRedraw;
    int SkinIndex = -1;
    std::string SkinName;

protected:
    // The cache of a rendered bitmap (a copy of its pixels).
    static std::unique_ptr<Gdiplus::Bitmap> CacheOf(TBitmap* bitmap);
    // The plain look: button face, lightened by 30 when enabled and selected, in a one-pixel
    // button-shadow frame.
    void DrawPlainBody(TBitmap* bitmap);
    // The record's nine-part body over the whole bitmap: DisabledRect when disabled, else
    // ActivedRect when `active`, else SkinRect; kept as SkinCache. False, and nothing drawn,
    // when the record has no SkinRect.
    bool DrawSkinBody(TBitmap* bitmap, const TKivSelectionSkinData* record, bool active);
};

class TKivBaseLine3 : public TKivDrawItem3 {
public:
    TKivBaseLine3();

    int GetHeight() override;
    int HitTest(TPoint pt, TKivDrawItem3* item) override;
    void Zoom() override {}
    int MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseUp(TMouseButton button, TShiftState shift, int x, int y) override;
    int MouseMove(TShiftState shift, int x, int y, const TKivTLTryChangeCursor& handler,
                  bool& accept) override;
    TRect GetItemRect(bool full) override;

    virtual void SetHeight(int h) = 0;
    virtual void SetParagraph(int p) { (void)p; }
    virtual void ExpandCollapse(bool expand) = 0;
    virtual void BeginUpdate() { Updating = 1; }
    virtual void EndUpdate() { Updating = 0; }
    virtual int WidthHead() = 0;

    void MakeVisible();

    bool Expanded = true;
    bool HeaderSelected = false;
    int Updating = 0;
    int GlobalIndex = -1;
    int HorzOffset = 0;
    // The indent of a line inside its group.
    int Paragraph = 5;
    std::function<void(TObject* sender, TKivBaseLine3* line, int height)> OnChangeHeight;
};

#include "platform/skin/SkinData.h"

template <class T> T* TKivDrawItem3::SkinRecord() const {
    TspSkinData* skin = OwnerSkin();
    if (!skin || SkinIndex < 0 || SkinIndex >= skin->CtrlCount())
        return nullptr;
    return dynamic_cast<T*>(skin->CtrlList()[SkinIndex]);
}
