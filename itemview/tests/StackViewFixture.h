// A form with a container, a stack view, a standard list and the standard painter.
#pragma once

#include "itemview/UcpColumns.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpStackView.h"
#include "itemview/UcpStandardListCollection.h"
#include "itemview/UcpStandardListItemView.h"
#include "itemview/tests/ViewTestSupport.h"

namespace stacktest {

using viewtest::Pos;

class StackFixture : public viewtest::FormFixture<UcpStackView> {
protected:
    StackFixture() : FormFixture(800, 600) {}

    void SetUp() override {
        FormFixture::SetUp();
        container->SetBounds(0, 0, 400, 300);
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
};

} // namespace stacktest
