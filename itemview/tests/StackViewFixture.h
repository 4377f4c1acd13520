// A form with a container, a stack view, a standard list and the standard painter.
#pragma once

#include <memory>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

#include "itemview/UcpColumns.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpStackView.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"
#include "itemview/tests/ViewTestSupport.h"

namespace stacktest {

using viewtest::Pos;

class StackFixture : public ::testing::Test {
protected:
    void SetUp() override {
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 800, 600);
        container = new UcpContainer(form.get());
        container->SetParent(form.get());
        view = new UcpStackView(form.get());
        collection = new UcpStandardListCollection(form.get());
        collection->AllowItemsDestroying = true;
        painter = new UcpStandardListItemView(form.get());
        container->SetView(view);
        container->SetCollection(collection);
        container->SetItemView(painter);
        view->SetAllowSoftScroll(false);
        container->SetBounds(0, 0, 400, 300);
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
    // Columns of the given widths under a shown header.
    UcpColumns* Columns(std::initializer_list<int> widths) {
        view->SetUseColumns(true);
        view->SetShowColumnHeader(true);
        UcpColumns* cols = view->GetColumns();
        cols->AllowColumnsDestroying = true;
        for (int w : widths) {
            auto* c = new UcpColumn();
            c->SetWidth(w);
            cols->Add(c);
        }
        return cols;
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

    std::unique_ptr<TForm> form;
    UcpContainer* container = nullptr;
    UcpStackView* view = nullptr;
    UcpStandardListCollection* collection = nullptr;
    UcpStandardListItemView* painter = nullptr;
};

} // namespace stacktest
