// A form with a container, a wrapped-line view, a standard list and the standard painter,
// sized so that the view's geometry comes out in round numbers.
#pragma once

#include <memory>
#include <tuple>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "itemview/UcpContainer.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"
#include "itemview/UcpWrappedLineView.h"
#include "itemview/tests/ItemViewTestEnv.h"
#include "platform/skin/SkinBars.h"
#include "platform/vcl/Forms.h"

namespace viewtest {

// A rectangle as a comparable tuple, for readable expectations.
using Box = std::tuple<int, int, int, int>;
inline Box R(const TRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

// A key pressed with the focus on one item, and the item the focus should reach.
struct KeyCase {
    int from;
    WORD key;
    int to;
};

inline LPARAM Pos(int x, int y) {
    return static_cast<LPARAM>((static_cast<unsigned>(y) << 16) |
                               (static_cast<unsigned>(x) & 0xFFFF));
}

inline bool IsRgb(QRgb p, int r, int g, int b, int tolerance = 24) {
    return std::abs(qRed(p) - r) <= tolerance && std::abs(qGreen(p) - g) <= tolerance &&
           std::abs(qBlue(p) - b) <= tolerance;
}

// A form of the given size with a container, a view of type V, a standard list and the
// standard painter; the mouse, key and selection steps every view test takes.
template <class V> class FormFixture : public ::testing::Test {
protected:
    FormFixture(int formWidth, int formHeight) : formWidth_(formWidth), formHeight_(formHeight) {}

    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, formWidth_, formHeight_);
        container = new UcpContainer(form.get());
        container->SetParent(form.get());
        view = new V(form.get());
        collection = new UcpStandardListCollection(form.get());
        collection->AllowItemsDestroying = true;
        painter = new UcpStandardListItemView(form.get());
        container->SetView(view);
        container->SetCollection(collection);
        container->SetItemView(painter);
        view->SetAllowSoftScroll(false);
    }
    void TearDown() override {
        for (int k : {VK_SHIFT, VK_CONTROL})
            vcl::msgq::SetKeyDown(k, false);
        form.reset();
    }

    void Fill(int count) {
        collection->BeginUpdate();
        for (int i = 0; i < count; ++i)
            collection->Add(new UcpStandardListItem(std::to_string(i + 1)));
        collection->EndUpdate();
    }
    void Move(int x, int y, WPARAM keys = 0) { container->Perform(WM_MOUSEMOVE, keys, Pos(x, y)); }
    void Press(int x, int y, WPARAM keys = MK_LBUTTON) {
        container->Perform(WM_LBUTTONDOWN, keys, Pos(x, y));
    }
    void Release(int x, int y, WPARAM keys = 0) {
        container->Perform(WM_LBUTTONUP, keys, Pos(x, y));
    }
    void Click(int x, int y, WPARAM keys = 0) {
        Press(x, y, keys | MK_LBUTTON);
        Release(x, y, keys);
    }
    void Key(WORD key) { container->Perform(WM_KEYDOWN, key, 0); }
    std::vector<int> Selected() {
        std::vector<int> r;
        UcpSelectedItems* s = view->GetSelectedItems();
        for (int i = 0; i < s->GetCount(); ++i)
            r.push_back(s->GetItemIndex(i));
        std::sort(r.begin(), r.end());
        return r;
    }
    TspSkinScrollBar* VBar() const { return container->VerticalScrollBar(); }

    std::unique_ptr<TForm> form;
    UcpContainer* container = nullptr;
    V* view = nullptr;
    UcpStandardListCollection* collection = nullptr;
    UcpStandardListItemView* painter = nullptr;

private:
    int formWidth_, formHeight_;
};

class ViewFixture : public FormFixture<UcpWrappedLineView> {
protected:
    ViewFixture() : FormFixture(1100, 700) {}

    // Client width: the visible area is 16 pixels narrower while the vertical bar shows.
    void Layout(int width, int height, int w, int h, int s, int l, int count) {
        container->SetBounds(0, 0, width, height);
        view->BeginUpdate();
        view->SetItemWidth(w);
        view->SetItemHeight(h);
        view->SetItemSpacing(s);
        view->SetLineSpacing(l);
        view->EndUpdate();
        Fill(count);
    }
};

} // namespace viewtest
