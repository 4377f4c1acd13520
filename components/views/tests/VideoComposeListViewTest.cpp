// The video compose list view: filling from the catalogue, owner-data rows, the exact calls
// and script a render makes (recorded by stand-in objects), failures, and real previews from
// the registered services.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "components/views/VideoComposeListView.h"
#include "platform/com/Bstr.h"
#include "platform/com/FailedCall.h"
#include "platform/com/Object.h"
#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"

namespace {

std::vector<std::string>* g_log = nullptr;
void Log(const std::string& s) {
    if (g_log)
        g_log->push_back(s);
}

class FakeCompose : public com::ObjectRoot, public IImageCompose3 {
public:
    BEGIN_COM_MAP(FakeCompose)
    COM_INTERFACE_ENTRY(IImageCompose3)
    END_COM_MAP()
    LONG effects = 3;
    HRESULT STDMETHODCALLTYPE SetParameter(BSTR, VARIANT) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE get_TilesWidth(LONG* w) override {
        Log("tilesw");
        *w = 4;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_TilesHeight(LONG* h) override {
        Log("tilesh");
        *h = 3;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategoriesCount(LONG* n) override {
        *n = 2;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCategoryName(LONG c, BSTR* n) override {
        *n = com::AllocBstrUtf8("cat" + std::to_string(c));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEffectsCount(LONG c, LONG* n) override {
        Log("count" + std::to_string(c));
        *n = effects;
        return S_OK;
    }
    LONG failName = -1;
    HRESULT STDMETHODCALLTYPE GetEffectName(LONG, LONG e, BSTR* n) override {
        if (e == failName) {
            *n = nullptr;
            return E_FAIL;
        }
        *n = com::AllocBstrUtf8("fx" + std::to_string(e));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetEffectAt(LONG, LONG e, LONG* id) override {
        *id = e; // effect 0 has id 0: shown as the first picture
        return S_OK;
    }
};

class FakeEngine : public com::ObjectRoot, public IImageTransforms {
public:
    BEGIN_COM_MAP(FakeEngine)
    COM_INTERFACE_ENTRY(IImageTransforms)
    END_COM_MAP()
    std::string script;
    HRESULT failTransform = S_OK;
    HRESULT STDMETHODCALLTYPE SetXml(BSTR s, VARIANT_BOOL* ok) override {
        script = text::Utf16ToUtf8(std::u16string(s, SysStringLen(s)));
        Log("xml");
        *ok = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgress(double p) override {
        Log("progress" + std::to_string(static_cast<int>(p)));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSource(LONG i, VARIANT v) override {
        Log("source" + std::to_string(i) + (v.vt == VT_UNKNOWN && v.punkVal ? "" : "!"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetResult(LONG, VARIANT* v) override {
        Log("result");
        VariantInit(v);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Transform(VARIANT_BOOL* ok) override {
        Log("transform");
        *ok = SUCCEEDED(failTransform) ? VARIANT_TRUE : VARIANT_FALSE;
        return failTransform;
    }
};

struct ComposeView : ::testing::Test {
    TForm form{nullptr};
    TVideoComposeListView* v = nullptr;
    TImageList large{nullptr};
    std::vector<std::string> log;
    void SetUp() override {
        g_log = &log;
        v = new TVideoComposeListView(&form);
        v->SetParent(&form);
        v->SetBounds(0, 0, 300, 200);
    }
    void TearDown() override { g_log = nullptr; }
    void Samples(int count) {
        large.SetWidth(80);
        large.SetHeight(40);
        const QColor colours[] = {Qt::red, Qt::blue};
        for (int i = 0; i < count; ++i) {
            QImage img(80, 40, QImage::Format_ARGB32);
            img.fill(colours[i]);
            large.AddImage(img);
        }
        v->SetLargeImages(&large);
    }
    TVideoComposeListItem* Row(int i) {
        return static_cast<TVideoComposeListItem*>(v->Items()->Item(i));
    }
};

TEST_F(ComposeView, CallOrderAndScript) {
    auto compose = com::Object<FakeCompose>::Make();
    auto engine = com::Object<FakeEngine>::Make();
    v->SetComposeObject(compose.Get());
    v->SetTransformObject(engine.Get());
    Samples(2);
    v->Fill(-5); // any negative category asks for all
    EXPECT_EQ(log.front(), "count-1");
    EXPECT_EQ(v->Items()->Count(), 3);
    EXPECT_EQ(v->ItemIndex(), 0);
    EXPECT_EQ(v->FocusedIndex(), 0);
    log.clear();
    TVideoComposeListItem* item = Row(2); // the first fetch renders the row
    EXPECT_EQ(item->Caption(), "fx2");
    EXPECT_EQ(item->EffectID, 2);
    EXPECT_EQ(log, (std::vector<std::string>{"source0", "source1", "source2", "tilesw", "tilesh",
                                             "progress21", "xml", "transform", "result"}));
    EXPECT_EQ(engine->script,
              "<transforms><ImageCompose-Render effectid=\"2\" tileswidth=\"4\" "
              "tilesheight=\"3\"> <timeline type=\"1\" begin=\"0\" end=\"80\" fadein=\"60\" "
              "fadeout=\"0\" completeness=\"1.0\" /></ImageCompose-Render></transforms>");
    // Progress wraps from above 0.9 to -0.1 and the engine gets -10.
    item->Progress = 0.895;
    log.clear();
    item->UpdateProgress();
    EXPECT_EQ(item->Progress, -0.1);
    EXPECT_EQ(log[5], "progress-10");
    // A failing transform stops before the result is asked for.
    engine->failTransform = E_FAIL;
    log.clear();
    item->UpdateImage();
    EXPECT_EQ(log.back(), "transform");
}

TEST_F(ComposeView, RowsWithoutAnEffectAndWithoutSamples) {
    auto compose = com::Object<FakeCompose>::Make();
    auto engine = com::Object<FakeEngine>::Make();
    v->SetComposeObject(compose.Get());
    v->SetTransformObject(engine.Get());
    Samples(1); // one picture: no source frames, no previews
    EXPECT_EQ(v->SourceFrame1(), nullptr);
    v->Fill(0);
    log.clear();
    Row(1);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(v->ComposeItems()[1]->Image);
    // Effect id 0 shows the first sample unchanged.
    large.Clear();
    Samples(2);
    Row(0);
    ASSERT_TRUE(v->ComposeItems()[0]->Image);
    EXPECT_EQ(v->ComposeItems()[0]->Image->Canvas()->Pixels(5, 5), clRed);
    // A row that has its preview is not rendered again when fetched.
    log.clear();
    Row(0);
    EXPECT_TRUE(log.empty());
    // An empty catalogue gives an empty list with nothing selected.
    compose->effects = 0;
    v->Fill(1);
    EXPECT_EQ(v->Items()->Count(), 0);
    EXPECT_EQ(v->ItemIndex(), -1);
    v->Clear();
    EXPECT_TRUE(v->ComposeItems().empty());
}

TEST_F(ComposeView, FailedCatalogueCallsAreReported) {
    auto compose = com::Object<FakeCompose>::Make();
    v->SetComposeObject(compose.Get());
    compose->failName = 1;
    std::vector<std::string> reported;
    com::FailedCallAnswer answer = com::FailedCallAnswer::Continue;
    auto previous = com::SetFailedCallHandler([&](const com::FailedCall& c) {
        reported.push_back(c.call);
        return answer;
    });
    v->Fill(0); // Continue: the row keeps an empty name
    ASSERT_EQ(v->ComposeItems().size(), 3u);
    EXPECT_EQ(v->ComposeItems()[1]->Name, "");
    EXPECT_EQ(reported, std::vector<std::string>{"IImageCompose3::GetEffectName"});
    answer = com::FailedCallAnswer::Stop;
    EXPECT_THROW(v->Fill(0), com::ComError);
    // The fill is abandoned, yet the list is not left half updated.
    EXPECT_EQ(v->Items()->Count(), 1);
    EXPECT_FALSE(v->Items()->Updating());
    com::SetFailedCallHandler(previous);
}

TEST_F(ComposeView, RealServicesRenderTheTransition) {
    ASSERT_NE(v->ComposeObject(), nullptr);
    ASSERT_NE(v->TransformObject(), nullptr);
    EXPECT_EQ(v->GetCategoriesCount(), 5);
    EXPECT_EQ(v->GetCategoryName(1), "Wipes");
    EXPECT_GE(v->GetEffectsCount(-1), 12);
    Samples(2);
    v->Fill(1); // wipes; the first is "Wipe right" (id 4)
    ASSERT_EQ(v->GetEffectID(1, 0), 4);
    Row(0);
    ASSERT_TRUE(v->ComposeItems()[0]->Image);
    TBitmap* image = v->ComposeItems()[0]->Image.get();
    // Position 21 of a 0..80 timeline: about a quarter of the picture shows the second.
    EXPECT_EQ(image->Canvas()->Pixels(5, 20), clBlue);
    EXPECT_EQ(image->Canvas()->Pixels(75, 20), clRed);
    // Icon view draws the row's preview centred in its icon rectangle. (Painting fetches
    // every row into the one item object, so the row is addressed by index here.)
    const QImage shot = v->RenderImage();
    const TRect icon = v->ItemRect(0, drIcon);
    const int cx = (icon.left + icon.right) / 2, cy = (icon.top + icon.bottom) / 2;
    EXPECT_EQ(shot.pixel(cx + 30, cy) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(shot.pixel(cx - 36, cy) & 0xFFFFFF, 0x0000FFu);
}

} // namespace
