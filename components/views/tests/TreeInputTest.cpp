// Tree input through the class library's message path: selecting, keyboard ranges, editing on
// an injected clock, header tracking and auto-size, checks, hints and dragging.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/views/KivExtTreeView.h"
#include "platform/vcl/Forms.h"

namespace {

using Node = TKivExtTreeViewNode;

LPARAM At(int x, int y) {
    return static_cast<LPARAM>(MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y)));
}

// Shift and Ctrl as the keyboard state reports them, released when the scope ends.
struct Keys {
    std::vector<int> held;
    Keys(std::initializer_list<int> keys) : held(keys) {
        for (int k : held)
            vcl::msgq::SetKeyDown(k, true);
    }
    ~Keys() {
        for (int k : held)
            vcl::msgq::SetKeyDown(k, false);
    }
};

struct Fixture : ::testing::Test {
    TForm* form = nullptr;
    TKivExtTreeView* v = nullptr;
    double now = 100.0;
    std::vector<Node*> rows;

    void SetUp() override {
        form = new TForm(nullptr);
        form->SetBounds(0, 0, 320, 300);
        v = new TKivExtTreeView(form);
        v->SetParent(form);
        v->SetBounds(0, 0, 300, 17 + 10 * 16);
        v->Clock = [this] { return now; };
        v->MeasureText = [](const Node*, const std::string& t) {
            return static_cast<int>(t.size()) * 8;
        };
        for (int i = 0; i < 8; ++i)
            rows.push_back(v->Nodes()->Add(nullptr, "node" + std::to_string(i)));
        form->Show();
    }
    void TearDown() override { delete form; }

    // Row r's middle, in control coordinates (header included).
    int RowY(int r) const { return 17 + r * 16 + 8; }
    void Down(int x, int y, WPARAM keys = MK_LBUTTON) {
        v->Perform(WM_LBUTTONDOWN, keys, At(x, y));
    }
    void Up(int x, int y) { v->Perform(WM_LBUTTONUP, 0, At(x, y)); }
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }
    void Move(int x, int y, WPARAM keys = 0) { v->Perform(WM_MOUSEMOVE, keys, At(x, y)); }
    void Key(int vk) { v->Perform(WM_KEYDOWN, static_cast<WPARAM>(vk), 0); }
    std::string Selected() const {
        std::string s;
        for (Node* n = v->Nodes()->GetFirstNode(); n; n = n->GetNextVisible())
            if (n->Selected())
                s += std::to_string(n->GetAbsoluteIndex());
        return s;
    }
};

using TreeInput = Fixture;

TEST_F(TreeInput, ClickSelectsAndMultiSelectRanges) {
    Click(40, RowY(2));
    EXPECT_EQ(Selected(), "2");
    v->SetMultiSelect(true);
    Down(40, RowY(4), MK_LBUTTON | MK_CONTROL);
    Up(40, RowY(4));
    EXPECT_EQ(Selected(), "24");
    EXPECT_EQ(v->Anchor(), rows[4]);
    // Shift: from the anchor to the clicked node, whichever way.
    Down(40, RowY(1), MK_LBUTTON | MK_SHIFT);
    Up(40, RowY(1));
    EXPECT_EQ(Selected(), "1234");
    Click(40, RowY(6));
    EXPECT_EQ(Selected(), "6");
    // A right click on an unselected node makes it the only selected one.
    v->Perform(WM_RBUTTONDOWN, MK_RBUTTON, At(40, RowY(0)));
    v->Perform(WM_RBUTTONUP, 0, At(40, RowY(0)));
    EXPECT_EQ(Selected(), "0");
}

TEST_F(TreeInput, ShiftArrowsGrowAndShrinkTheRange) {
    v->SetMultiSelect(true);
    Click(40, RowY(2));
    {
        Keys shift{VK_SHIFT};
        Key(VK_DOWN);
        Key(VK_DOWN);
        Key(VK_DOWN);
        EXPECT_EQ(Selected(), "2345");
        Key(VK_UP);
        EXPECT_EQ(Selected(), "234");
    }
    Key(VK_DOWN); // plain: the node after the anchor alone
    EXPECT_EQ(Selected(), "3");
    Key('A'); // without Ctrl: nothing
    EXPECT_EQ(Selected(), "3");
    {
        Keys ctrl{VK_CONTROL};
        Key('A');
    }
    EXPECT_EQ(Selected(), "01234567");
}

TEST_F(TreeInput, ArrowsWithoutSelectionAndScrolling) {
    Key(VK_DOWN);
    EXPECT_EQ(Selected(), "0");
    for (int i = 0; i < 20; ++i)
        v->Nodes()->Add(nullptr, "more");
    ASSERT_TRUE(v->VScrollBar()->Visible());
    for (int i = 0; i < 12; ++i)
        Key(VK_DOWN);
    EXPECT_EQ(Selected(), "12");
    // The reached row ends inside the client area.
    const int top = v->GetItemPosition(v->Nodes()->GetItem(12));
    EXPECT_GE(top, 0);
    EXPECT_LE(top + 16, v->GetClientHeight());
    {
        Keys ctrl{VK_CONTROL};
        const int pos = v->VScrollBar()->Position();
        Key(VK_UP);
        EXPECT_EQ(v->VScrollBar()->Position(), pos - 16);
    }
    EXPECT_EQ(Selected(), "12");
}

TEST_F(TreeInput, ExpandCollapseKeysChecksAndAutoExpand) {
    Node* kid = v->Nodes()->AddChild(rows[1], "kid");
    v->SetShowCheckBoxes(true);
    Click(60, RowY(1));
    Key(VK_RIGHT);
    EXPECT_TRUE(rows[1]->Expanded());
    Key(VK_LEFT);
    EXPECT_FALSE(rows[1]->Expanded());
    Key(VK_SPACE);
    EXPECT_EQ(kid->Checked(), ckChecked);
    // A click on the check box asks first.
    bool allow = false;
    v->OnChangeState = [&](TObject*, Node*, TKivCheckState s, bool& ok) {
        EXPECT_EQ(s, ckChecked);
        ok = allow;
    };
    const TRect cr = v->GetCheckRect(rows[3]);
    Click(cr.left + 2, 17 + 3 * 16 + cr.top + 2);
    EXPECT_EQ(rows[3]->Checked(), ckUnchecked);
    allow = true;
    Click(cr.left + 2, 17 + 3 * 16 + cr.top + 2);
    EXPECT_EQ(rows[3]->Checked(), ckChecked);
    // The expand button toggles without selecting; so does any click with AutoExpand.
    const TRect er = v->GetExpandRect(rows[1]);
    Click(er.left + 2, 17 + 16 + er.top + 2);
    EXPECT_TRUE(rows[1]->Expanded());
    v->AutoExpand = true;
    Click(150, RowY(0));
    EXPECT_TRUE(rows[0]->Expanded());
    EXPECT_FALSE(rows[0]->Selected());
}

TEST_F(TreeInput, EditArmsOnASlowSecondClickOnly) {
    v->SetReadOnly(false);
    const int x = v->GetItemOffSet(rows[2], 0) + 4;
    Click(x, RowY(2));
    EXPECT_FALSE(v->Editing());
    now += 0.5; // a double click's second press
    Click(x, RowY(2));
    EXPECT_FALSE(v->Editing());
    now += 0.8;
    Down(x, RowY(2));
    EXPECT_FALSE(v->Editing()); // editing starts at the release
    Up(x, RowY(2));
    ASSERT_TRUE(v->Editing());
    EXPECT_EQ(v->Editor()->Text(), "node2");
    EXPECT_EQ(v->Editor()->Top(), 17 + 2 * 16 - 1);
    // The wheel does nothing while editing.
    for (int i = 0; i < 20; ++i)
        v->Nodes()->Add(nullptr, "more");
    v->Perform(WM_MOUSEWHEEL, MAKELONG(0, static_cast<WORD>(-120)), At(10, 50));
    EXPECT_EQ(v->VScrollBar()->Position(), 0);
    // Enter commits through the edit's own key path.
    v->Editor()->SetText("renamed");
    v->Editor()->Perform(WM_CHAR, 13, 0);
    EXPECT_FALSE(v->Editing());
    EXPECT_EQ(rows[2]->Text(), "renamed");
}

TEST_F(TreeInput, ClickingElsewhereCommitsToTheEditedNode) {
    v->SetReadOnly(false);
    v->SetSelected(rows[1]);
    std::vector<std::string> edited;
    v->OnEdited = [&](TObject*, Node* n, std::string& t) {
        edited.push_back(n->Text());
        t += "!";
    };
    Key(VK_F2);
    ASSERT_TRUE(v->Editing());
    v->Editor()->SetText("typed");
    // The selection moves before anything else could take the text.
    v->SetSelected(rows[5]);
    Click(40, RowY(5));
    EXPECT_FALSE(v->Editing());
    EXPECT_EQ(rows[1]->Text(), "typed!");
    EXPECT_EQ(rows[5]->Text(), "node5");
    EXPECT_EQ(edited, std::vector<std::string>{"node1"});
    // Escape cancels.
    Key(VK_F2);
    v->Editor()->SetText("lost");
    v->Editor()->Perform(WM_CHAR, 27, 0);
    EXPECT_EQ(rows[5]->Text(), "node5");
    // A refused edit never shows.
    v->OnEditing = [](TObject*, Node*, bool& ok, std::string&) { ok = false; };
    Key(VK_F2);
    EXPECT_FALSE(v->Editing());
}

TEST_F(TreeInput, NodeDeletedDuringAnEdit) {
    v->SetReadOnly(false);
    v->SetSelected(rows[3]);
    Key(VK_F2);
    ASSERT_TRUE(v->Editing());
    rows[3]->Delete();
    EXPECT_FALSE(v->Editing());
    EXPECT_EQ(v->EditingNode(), nullptr);
    Key(VK_RETURN); // nothing left to commit
    EXPECT_EQ(v->Nodes()->GetItemsCount(), 7);
    // Read-only hides a shown edit.
    v->SetSelected(rows[4]);
    Key(VK_F2);
    v->SetReadOnly(true);
    EXPECT_FALSE(v->Editing());
}

TEST_F(TreeInput, ViewFreedWhileEditing) {
    v->SetReadOnly(false);
    v->SetSelected(rows[2]);
    Key(VK_F2);
    ASSERT_TRUE(v->Editing());
    v->Editor()->SetFocus();
    delete form; // the edit goes after the view; nothing may reach the freed view
    form = nullptr;
    v = nullptr;
}

TEST_F(TreeInput, HeaderTrackingAndSectionClicks) {
    v->AddSection("two");
    v->SetSectionWidth(1, 60);
    std::vector<std::string> log;
    v->OnSectionTrack = [&](TObject*, int i, int w, TSectionTrackState s) {
        log.push_back(std::to_string(i) + ":" + std::to_string(w) + ":" + std::to_string(s));
    };
    v->OnSectionClick = [&](TObject*, int i) { log.push_back("click" + std::to_string(i)); };
    Move(202, 8); // just right of section 0's right edge
    ASSERT_EQ(v->HotSection(), 1);
    Down(202, 8);
    Move(150, 8, MK_LBUTTON);
    Move(2, 8, MK_LBUTTON); // stops at MinSectionWidth
    Up(2, 8);
    EXPECT_EQ(v->GetSectionWidth(0), 10);
    EXPECT_EQ(log, (std::vector<std::string>{"0:200:0", "0:148:1", "0:10:1", "0:10:2"}));
    // A plain press on a section is a click; left of x 5 over section 0 no divider is grabbed.
    log.clear();
    Move(30, 8);
    Click(30, 8);
    Move(3, 8);
    Click(3, 8);
    EXPECT_EQ(log, (std::vector<std::string>{"click1", "click0"}));
}

TEST_F(TreeInput, AutoSizeAndDoubleClickToggle) {
    v->AddSection("two");
    v->SetSectionWidth(0, 100);
    v->SetSectionWidth(1, 40);
    rows[0]->SubItems()->Add("a long sub item");
    rows[1]->SubItems()->Add("short");
    Move(140, 8);
    ASSERT_EQ(v->HotSection(), 1);
    v->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, At(140, 8));
    v->Perform(WM_LBUTTONUP, 0, At(140, 8));
    EXPECT_EQ(v->GetSectionWidth(1), 15 * 8 + 2 * 3);
    // Section 0: text left + Gap + the widest text ("node0": 5 x 8).
    Move(100, 8);
    v->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, At(100, 8));
    v->Perform(WM_LBUTTONUP, 0, At(100, 8));
    EXPECT_EQ(v->GetSectionWidth(0), 15 + 3 + 40);

    // Without the header a double click on a node's text toggles it.
    v->SetShowHeader(false);
    v->Nodes()->AddChild(rows[2], "kid");
    const int x = v->GetItemOffSet(rows[2], 0) + 3;
    Click(x, 2 * 16 + 5);
    v->Perform(WM_LBUTTONDBLCLK, MK_LBUTTON, At(x, 2 * 16 + 5));
    v->Perform(WM_LBUTTONUP, 0, At(x, 2 * 16 + 5));
    EXPECT_TRUE(rows[2]->Expanded());
}

TEST_F(TreeInput, HintForClippedText) {
    v->SetSectionWidth(0, 60);
    rows[1]->SetText("a text far too wide for the column");
    Move(30, RowY(1));
    EXPECT_EQ(v->HotNodeIndex(), 1);
    EXPECT_EQ(v->HintText(), rows[1]->Text());
    EXPECT_EQ(v->TimerEvent(), teShowHint);
    EXPECT_TRUE(v->Timer()->Enabled());
    EXPECT_EQ(v->HintPosition(), TPoint(15 - 5, 17 + 16 + 1));
    Move(30, RowY(2)); // fits: no new hint job
    EXPECT_EQ(v->HotNodeIndex(), 2);
    v->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(v->HotNodeIndex(), -1);
    EXPECT_FALSE(v->Timer()->Enabled());
}

TEST_F(TreeInput, AutomaticDragDropsAndSurvivesDeletes) {
    for (int i = 0; i < 20; ++i)
        v->Nodes()->Add(nullptr, "more");
    v->DragMode = dmAutomatic;
    std::vector<std::string> log;
    v->OnDragOver = [&](TObject*, TObject* src, int, int, TKivDragState, Node* n, bool& ok) {
        ok = src == v && n != nullptr;
    };
    v->OnDragDrop = [&](TObject*, TObject*, int, int, Node* n) { log.push_back(n->Text()); };
    v->OnEndDrag = [&](TObject*, TObject* target, int, int, Node*) {
        log.push_back(target ? "end" : "cancel");
    };
    Down(40, RowY(1));
    Move(41, RowY(1) + 1, MK_LBUTTON); // within 3 pixels: no drag
    EXPECT_FALSE(v->Dragging());
    Move(40, RowY(4), MK_LBUTTON);
    ASSERT_TRUE(v->Dragging());
    EXPECT_EQ(v->DropTargetIndex(), 4);
    EXPECT_EQ(v->TimerEvent(), teDragScroll);
    // Leaving the control keeps the drag-scroll job running.
    v->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_TRUE(v->Timer()->Enabled());
    // The drop target goes with its node; a later one keeps pointing at the same node.
    Move(40, RowY(6), MK_LBUTTON);
    rows[2]->Delete();
    EXPECT_EQ(v->DropTargetIndex(), 5);
    EXPECT_EQ(v->Nodes()->GetItem(5), rows[6]);
    rows[6]->Delete();
    EXPECT_EQ(v->DropTargetIndex(), -1);
    Move(40, RowY(3), MK_LBUTTON);
    Up(40, RowY(3));
    EXPECT_FALSE(v->Dragging());
    EXPECT_EQ(log, (std::vector<std::string>{"node4", "end"}));
    EXPECT_EQ(v->DropTargetIndex(), -1);
    EXPECT_FALSE(v->Timer()->Enabled());
}

} // namespace
