// A soft drop shadow for the form that owns the component: a frameless, click-through,
// translucent top-level window kept just behind the form that follows its moves, sizes,
// activation and visibility. The picture comes from the skin's "formshadow" record or from
// two bitmaps handed in by code.
//
// All shadows of the UI thread share one application event filter (the form and shadow
// windows' events pass through it), installed with the first initialized shadow and removed
// with the last.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QImage>

#include "platform/skin/SkinControl.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"

class QObject;
class QWidget;
class QEvent;
class TspDynamicSkinForm;
class TOverlayWindow;

class TKivFormShadow : public TspSkinComponent {
public:
    enum UpdateAction { uaSize = 0, uaMove = 1, uaDelayed = 2, uaActivate = 3, uaFull = 4 };

    explicit TKivFormShadow(TComponent* AOwner);
    ~TKivFormShadow() override;

    void SetSkinData(TspSkinData* Value) override;
    void SetSkinDataName(const std::string& Value) override;
    void ChangeSkinData() override;

    bool Enabled() const { return enabled_; }
    virtual void SetEnabled(bool v);
    bool HideOpaquePixels() const { return hideOpaquePixels_; }
    void SetHideOpaquePixels(bool v);
    int Alpha() const { return alpha_; }
    virtual void SetAlpha(int v);

    // Custom pictures: colour and alpha bitmaps of one size, the inner corners and how far
    // the shadow reaches beyond each edge of the form. Anything else goes back to the skin.
    void SetShadowParam(TBitmap* colour, TBitmap* alpha, TPoint leftTop, TPoint rightBottom,
                        int left, int top, int right, int bottom);

    virtual TForm* GetTargetForm() const;
    virtual void InitializeResources();
    virtual bool Initialize();
    virtual void Deinitialize();
    virtual void HandleForm();
    virtual void UnhandleForm();
    virtual void UpdateShadow(UpdateAction action);
    virtual void UpdateShadowData();
    // The shadow picture for a target rectangle (null for an empty one or without data);
    // the caller frees it.
    virtual TBitmap* RenderShadow(const TRect& rect);

    // State, for the program and for tests.
    bool Initialized() const { return initialized_; }
    bool FormHandled() const { return formHandled_; }
    // The shadow window (null until the form is handled).
    QWidget* ShadowWindow() const;
    bool ShadowVisible() const;
    // Where the shadow window is, in screen coordinates.
    TRect ShadowRect() const;
    // The premultiplied picture the window shows now.
    QImage ShadowImage() const;
    // The premultiplied buffer (shadow width x height, bottom-up rows of B, G, R, A).
    const std::vector<uint8_t>& ShadowData() const { return data_; }
    int RenderCount() const { return renderCount_; }
    TTimer* UpdateTimer() const { return timer_; }

    // How many initialized shadows share the hooks, and whether the hooks are in place.
    static int HookRefCount();
    static bool HooksInstalled();
    static constexpr const char* ShadowControlPropName = "PROP_SHADOW_PTR";

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    // Called with each event of a linked window before it is handled; takes no action.
    virtual LRESULT ProcessFormMessage(QObject* window, QEvent* event);
    // Called with each event of a linked window; answers whether it acted.
    virtual bool ProcessFormRetMessage(QObject* window, QEvent* event);
    void OnUpdateTimer(TObject* Sender);

private:
    friend class KivShadowHooks;
    void DropPictures();
    TspDynamicSkinForm* FindSkinForm() const;
    TRect FormWindowRect() const;

    bool initialized_ = false;
    bool formHandled_ = false;
    bool customPictures_ = false;
    bool enabled_ = true;
    bool hideOpaquePixels_ = true;
    int alpha_ = 255;
    int shadowWidth_ = 0, shadowHeight_ = 0;
    int leftSpacing_ = 0, topSpacing_ = 0, rightSpacing_ = 0, bottomSpacing_ = 0;
    TPoint leftTop_;
    int rightDistance_ = 0, bottomDistance_ = 0;
    int skinIndex_ = -1;
    TspDynamicSkinForm* skinForm_ = nullptr;
    // The shadow is shown in the class library's click-through overlay window.
    TOverlayWindow* window_ = nullptr;
    std::vector<uint8_t> data_;
    std::unique_ptr<TBitmap> colour_;
    std::unique_ptr<TBitmap> alphaPicture_;
    TTimer* timer_ = nullptr;
    int renderCount_ = 0;
    bool wasActive_ = false;
};
