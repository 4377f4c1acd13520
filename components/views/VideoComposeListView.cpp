/*
 * Lists compose effects as rows and renders a small animated preview for each. Fill asks the
 * catalogue for ids and names and stores them as records; OwnerDataFetch copies a record into a
 * list item when the list needs that row. Items find their record by index, so the row count must
 * be set again whenever the records change. Rendering stores its bitmap in the record, and
 * DrawIcon only paints what is there. Previews need both outside objects and both source frames,
 * and LargeImagesChange supplies the frames as a pair.
 */
#include "components/views/VideoComposeListView.h"

#include <cmath>

#include "components/MediaUtils.h"
#include "platform/com/Activation.h"
#include "platform/com/Bstr.h"
#include "platform/com/FailedCall.h"
#include "platform/text/Text.h"

namespace {

// Converts and frees the string, so the caller must not touch it afterwards. Null gives an empty
// text, and SysFreeString accepts null.
std::string Take(BSTR b) {
    std::string s = b ? text::Utf16ToUtf8(std::u16string(b, SysStringLen(b))) : std::string();
    SysFreeString(b);
    return s;
}

// Borrows the pointer without adding a reference. The result must not be passed to VariantClear,
// which would release a frame the view still owns.
VARIANT UnknownVariant(IUnknown* p) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_UNKNOWN;
    v.punkVal = p;
    return v;
}

} // namespace

// ---- item ----

void TVideoComposeListItem::DrawIcon(TCanvas* canvas, const TRect& rect) {
    auto* view = dynamic_cast<TVideoComposeListView*>(ListView());
    // When the helper returns true, nothing more is drawn here.
    if (!view || DrawSmallImageOutsideIconView(canvas, rect))
        return;
    auto& records = view->ComposeItems();
    if (Index() < 0 || Index() >= static_cast<int>(records.size()) || !records[Index()]->Image)
        return;
    TBitmap* image = records[Index()]->Image.get();
    // Centres the preview in the cell: from left 0 to right 100, an image 64 wide starts at 18. A
    // larger image overlaps both sides equally.
    canvas->Draw((rect.left + rect.right - image->Width()) / 2,
                 (rect.top + rect.bottom - image->Height()) / 2, image);
}

void TVideoComposeListItem::SetDefaultProgress(double v) {
    // The same default arrives each time the row is fetched. Returning early keeps a running
    // animation from jumping back to its start.
    if (v == DefaultProgress)
        return;
    DefaultProgress = v;
    Progress = v;
}

void TVideoComposeListItem::UpdateProgress() {
    // Moves on by a hundredth and wraps to -0.1 after passing 0.9, then renders at the new
    // position.
    Progress += 0.01;
    if (Progress > 0.9)
        Progress = -0.1;
    UpdateImage();
}

void TVideoComposeListItem::UpdateImage() {
    auto* view = dynamic_cast<TVideoComposeListView*>(ListView());
    if (!view || !view->ComposeObject() || !view->TransformObject() || !view->SourceFrame1() ||
        !view->SourceFrame2())
        return;
    auto& records = view->ComposeItems();
    if (Index() < 0 || Index() >= static_cast<int>(records.size()))
        return;
    auto& record = *records[Index()];
    // Dropped before rendering, so a failure in any later step leaves the row without a picture
    // instead of showing an outdated one.
    record.Image.reset();
    // The record takes ownership of the bitmap the conversion creates.
    auto toBitmap = [&record](IUnknown* frame) {
        TBitmap* raw = nullptr;
        if (Mediautils::VideoDataToBitmap(frame, &raw) && raw)
            record.Image.reset(raw);
    };
    // Without a positive effect id there is nothing to compose, so the first sample picture is
    // shown as it is.
    if (record.EffectID <= 0) {
        toBitmap(view->SourceFrame1());
        return;
    }
    IImageTransforms* engine = view->TransformObject();
    if (FAILED(engine->SetSource(0, UnknownVariant(view->SourceFrame1()))) ||
        FAILED(engine->SetSource(1, UnknownVariant(view->SourceFrame1()))) ||
        FAILED(engine->SetSource(2, UnknownVariant(view->SourceFrame2()))))
        return;
    // Both start at 0, so the script holds defined numbers even if a call fails without setting
    // them.
    LONG tw = 0, th = 0;
    view->ComposeObject()->get_TilesWidth(&tw);
    view->ComposeObject()->get_TilesHeight(&th);
    const std::string script =
        "<transforms><ImageCompose-Render effectid=\"" + std::to_string(record.EffectID) +
        "\" tileswidth=\"" + std::to_string(tw) + "\" tilesheight=\"" + std::to_string(th) +
        "\"> <timeline type=\"1\" begin=\"0\" end=\"80\" fadein=\"60\" fadeout=\"0\" "
        "completeness=\"1.0\" /></ImageCompose-Render></transforms>";
    // Progress is a fraction and the engine gets whole hundredths: 0.215 gives 21. Floor rounds
    // down below zero too, so -0.095 gives -10.
    if (FAILED(engine->SetProgress(std::floor(Progress * 100))))
        return;
    VARIANT_BOOL ok = VARIANT_FALSE;
    com::Bstr text(script);
    // Success needs both a good HRESULT and a true flag, here and for Transform, because the call
    // can succeed while reporting false.
    if (FAILED(engine->SetXml(text, &ok)) || ok != VARIANT_TRUE)
        return;
    if (FAILED(engine->Transform(&ok)) || ok != VARIANT_TRUE)
        return;
    VARIANT result;
    VariantInit(&result);
    if (FAILED(engine->GetResult(0, &result)))
        return;
    if ((result.vt == VT_UNKNOWN || result.vt == VT_DISPATCH) && result.punkVal)
        toBitmap(result.punkVal);
    // Unlike the source variants, the result holds its own reference, which must be released after
    // the conversion.
    VariantClear(&result);
}

// ---- view ----

TVideoComposeListView::TVideoComposeListView(TComponent* AOwner) : TDynamicListView(AOwner) {
    // Rows are then fetched through OwnerDataFetch instead of being stored in the list. COM must
    // already be initialised on this thread for the creations below; if one fails, its pointer
    // stays null and the methods that use it check for that.
    SetOwnerData(true);
    IImageCompose3* compose = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ImageCompose3, nullptr, CLSCTX_ALL, IID_IImageCompose3,
                                   reinterpret_cast<void**>(&compose)))) {
        compose_.Attach(compose);
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = 2;
        com::Bstr name(u"EffectsType");
        compose_->SetParameter(name, v);
    }
    IImageTransforms* engine = nullptr;
    if (SUCCEEDED(CoCreateInstance(CLSID_ImageTransforms, nullptr, CLSCTX_ALL, IID_IImageTransforms,
                                   reinterpret_cast<void**>(&engine))))
        transform_.Attach(engine);
}

TVideoComposeListView::~TVideoComposeListView() {
    records_.clear();
    compose_ = nullptr;
    transform_ = nullptr;
    source1_ = nullptr;
    source2_ = nullptr;
}

// The casts in OwnerDataFetch rely on the rows being of this type.
TListItem* TVideoComposeListView::CreateListItem() {
    return new TVideoComposeListItem(Items());
}

// A failed catalogue call goes through the failed-call report: Continue goes on with 0 or an
// empty text, Stop abandons the operation (com::ComError).
int TVideoComposeListView::GetCategoriesCount() {
    LONG n = 0;
    if (!compose_ || FAILED(com::CheckCall(compose_->GetCategoriesCount(&n),
                                           "IImageCompose3::GetCategoriesCount")))
        return 0;
    return static_cast<int>(n);
}

std::string TVideoComposeListView::GetCategoryName(int category) {
    BSTR name = nullptr;
    // Resets the pointer after a failure, so Take neither reads nor frees whatever the call may
    // have left in it.
    if (compose_ && FAILED(com::CheckCall(compose_->GetCategoryName(category, &name),
                                          "IImageCompose3::GetCategoryName")))
        name = nullptr;
    return Take(name);
}

int TVideoComposeListView::GetEffectsCount(int category) {
    LONG n = 0;
    if (!compose_ || FAILED(com::CheckCall(compose_->GetEffectsCount(category, &n),
                                           "IImageCompose3::GetEffectsCount")))
        return 0;
    return static_cast<int>(n);
}

std::string TVideoComposeListView::GetEffectName(int category, int effect) {
    BSTR name = nullptr;
    if (compose_ && FAILED(com::CheckCall(compose_->GetEffectName(category, effect, &name),
                                          "IImageCompose3::GetEffectName")))
        name = nullptr;
    return Take(name);
}

// Returns 0 on failure, which UpdateImage treats as a row without an effect.
int TVideoComposeListView::GetEffectID(int category, int effect) {
    LONG id = 0;
    if (!compose_ || FAILED(com::CheckCall(compose_->GetEffectAt(category, effect, &id),
                                           "IImageCompose3::GetEffectAt")))
        return 0;
    return static_cast<int>(id);
}

// Adds only the record. The list shows it once SetItemsCount has been called with the new total,
// as Fill does when its update ends.
void TVideoComposeListView::AddItem(const std::string& name, int32_t effectId) {
    auto record = std::make_unique<tagCopmposeItem>();
    record->Name = name;
    record->EffectID = effectId;
    records_.push_back(std::move(record));
}

void TVideoComposeListView::Fill(int category) {
    // Folds every negative category into -1 before it goes to the catalogue.
    if (category < 0)
        category = -1;
    // The update ends and the rows match the records even when a catalogue call is stopped.
    struct Update {
        TVideoComposeListView* v;
        ~Update() {
            v->SetItemsCount(static_cast<int>(v->records_.size()));
            v->EndUpdate();
        }
    };
    BeginUpdate();
    {
        // The inner block ends the update before a row is selected below. If a stopped call
        // throws, the destructor still sets the count to the records gathered so far, and the
        // selection is skipped.
        Update update{this};
        records_.clear();
        const int count = GetEffectsCount(category);
        for (int i = 0; i < count; ++i) {
            // Fetched in its own statement because the order in which function arguments are
            // evaluated is not fixed; the id is thus asked for before the name.
            const int id = GetEffectID(category, i);
            AddItem(GetEffectName(category, i), id);
        }
    }
    if (GetCount() > 0) {
        SetItemIndex(0);
        SetFocusedIndex(0);
    }
}

void TVideoComposeListView::Clear() {
    records_.clear();
    Items()->Clear();
}

bool TVideoComposeListView::OwnerDataFetch(TListItem* Item, TItemRequest) {
    auto* item = dynamic_cast<TVideoComposeListItem*>(Item);
    if (item && item->Index() >= 0 && item->Index() < static_cast<int>(records_.size())) {
        auto& record = *records_[item->Index()];
        item->SetCaption(record.Name);
        item->SetEffectID(record.EffectID);
        item->SetDefaultProgress(record.DefaultProgress);
        item->SetStartProgress(record.StartProgress);
        // A row that already has a preview is not reset, so fetching it again does not disturb its
        // animation.
        if (!record.Image)
            item->ResetProgress();
    }
    // Runs last, so a handler sees the filled item and can override its caption or values.
    if (OnData)
        OnData(this, Item);
    return true;
}

void TVideoComposeListView::LargeImagesChange(TObject*) {
    // The old frames go first, so fewer than two images, or an unreadable one, leaves no frames
    // and UpdateImage returns early. Previews already stored in the records are not touched here.
    source1_ = nullptr;
    source2_ = nullptr;
    TCustomImageList* large = LargeImages();
    if (!large || large->Count() < 2)
        return;
    TBitmap first, second;
    if (!large->GetBitmap(0, &first) || !large->GetBitmap(1, &second))
        return;
    IUnknown* f1 = nullptr;
    IUnknown* f2 = nullptr;
    if (Mediautils::BitmapToVideoData(&first, &f1, true, false) && f1)
        source1_.Attach(f1);
    if (Mediautils::BitmapToVideoData(&second, &f2, true, false) && f2)
        source2_.Attach(f2);
    // Keeps both frames or neither: if only one conversion worked, that frame is released as well.
    if (!source1_ || !source2_) {
        source1_ = nullptr;
        source2_ = nullptr;
    }
}
