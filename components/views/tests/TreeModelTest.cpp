// The tree's content: links, the flat list, checks, moving, sorting and expansion.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "components/views/KivExtTreeView.h"

namespace {

using Node = TKivExtTreeViewNode;

// Texts of the visible nodes in display order.
std::string Shown(TKivExtTreeView& v) {
    // The walk begins at the first root and follows GetNextVisible, so children of a collapsed
    // node are left out. An empty tree gives an empty string, and the separator is added only once
    // something has been written.
    std::string s;
    for (Node* n = v.Nodes()->GetFirstNode(); n; n = n->GetNextVisible())
        s += (s.empty() ? "" : " ") + n->Text();
    return s;
}

// Lists one level of siblings through the links, whether or not the parent is expanded. A null
// parent selects the root row, which is the only case that uses the view.
std::string Children(Node* parent, TKivExtTreeView& v) {
    std::string s;
    for (Node* n = parent ? parent->GetFirstChild() : v.Nodes()->GetFirstNode(); n;
         n = n->GetNextSibling())
        s += (s.empty() ? "" : " ") + n->Text();
    return s;
}

TEST(TreeModel, AddInsertAndLinks) {
    TKivExtTreeView v(nullptr);
    auto* nodes = v.Nodes();
    Node* b = nodes->Add(nullptr, "b");
    Node* c = nodes->Add(b, "c");
    // The node passed to Add and AddFirst only picks the sibling level: c went after the last
    // root, and a goes before the first one although c is the argument. Insert below is positional
    // and puts the new node right before its argument.
    Node* a = nodes->AddFirst(c, "a");
    Node* z = nodes->Insert(nullptr, "z"); // before the first root node
    EXPECT_EQ(Children(nullptr, v), "z a b c");
    EXPECT_TRUE(z->IsFirstNode());
    EXPECT_EQ(nodes->GetFirstNode(), z);

    Node* b2 = nodes->AddChild(b, "b2");
    Node* b1 = nodes->AddChildFirst(b, "b1");
    // Created after b1 and b2, yet linked ahead of b1, so it must become b's first child and push
    // b1 to index 1.
    Node* b0 = nodes->Insert(b1, "b0");
    nodes->AddChild(nullptr, "d"); // after the last root node
    EXPECT_EQ(Children(b, v), "b0 b1 b2");
    EXPECT_EQ(b->GetFirstChild(), b0);
    EXPECT_EQ(b->GetLastChild(), b2);
    EXPECT_EQ(b->GetCount(), 3);
    EXPECT_EQ(b1->GetIndex(), 1);
    EXPECT_EQ(b1->GetLevel(), 1);
    EXPECT_EQ(b->IndexOf(b2), 2);
    // A node that is no direct child gives -1 here, and GetNextChild below gives null for one,
    // instead of continuing in the real parent's list.
    EXPECT_EQ(a->IndexOf(b2), -1);
    EXPECT_EQ(b->GetChildItem(1), b1);
    EXPECT_EQ(b->GetChildItem(3), nullptr);
    EXPECT_EQ(b->GetChildItem(-1), nullptr);
    EXPECT_EQ(b->GetNextChild(b1), b2);
    EXPECT_EQ(b->GetPrevChild(b1), b0);
    EXPECT_EQ(a->GetNextChild(b1), nullptr);
    EXPECT_TRUE(b1->HasAsParent(b));

    // Creation order is the flat order; tree order comes from the links only.
    const char* flat[] = {"b", "c", "a", "z", "b2", "b1", "b0", "d"};
    ASSERT_EQ(nodes->GetItemsCount(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(nodes->GetItem(i)->Text(), flat[i]);
        EXPECT_EQ(nodes->GetItem(i)->GetAbsoluteIndex(), i);
    }
    EXPECT_EQ(nodes->GetItem(8), nullptr);
    EXPECT_EQ(nodes->GetItem(-1), nullptr);
    EXPECT_TRUE(v.EnableChildrens());
    (void)c;
}

TEST(TreeModel, VisibleWalksAndPrev) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* a = n->Add(nullptr, "a");
    Node* a1 = n->AddChild(a, "a1");
    Node* a11 = n->AddChild(a1, "a11");
    n->AddChild(a, "a2");
    Node* b = n->Add(nullptr, "b");
    EXPECT_EQ(Shown(v), "a b");
    EXPECT_FALSE(a1->GetVisible());
    // Nodes start collapsed, and Expand(false) opens this node alone. That is why a11 stays out of
    // the list until a1 is expanded as well.
    a->Expand(false);
    EXPECT_EQ(Shown(v), "a a1 a2 b");
    EXPECT_EQ(b->GetPrev()->Text(), "a2");
    a1->Expand(false);
    EXPECT_EQ(Shown(v), "a a1 a11 a2 b");
    // a11 is the last child at its level, so the step has to climb to a1 and take a1's next
    // sibling.
    EXPECT_EQ(a11->GetNext()->Text(), "a2");
    EXPECT_EQ(a->GetNextVisible(), a1);
    EXPECT_EQ(b->GetPrevVisible()->Text(), "a2");
    EXPECT_EQ(n->GetItem(3)->GetPrevVisible(), a11); // a2 shows right under a11
    a->Collapse(true);
    EXPECT_FALSE(a1->Expanded()); // the whole subtree collapsed
    EXPECT_EQ(Shown(v), "a b");
    // Before the collapse the same call gave a2. GetPrev enters the previous sibling's subtree
    // only while that sibling is expanded, so its answer depends on the display state as well as
    // on the links.
    EXPECT_EQ(b->GetPrev(), a);
}

TEST(TreeModel, ExpandEventsAndVeto) {
    TKivExtTreeView v(nullptr);
    Node* a = v.Nodes()->Add(nullptr, "a");
    v.Nodes()->AddChild(a, "a1");
    std::vector<std::string> log;
    bool allow = true;
    // The handler answers through the reference: false leaves the node collapsed and suppresses
    // OnExpanded.
    v.OnExpanding = [&](TObject*, Node*, bool& ok) {
        log.push_back("expanding");
        ok = allow;
    };
    v.OnExpanded = [&](TObject*, Node*) { log.push_back("expanded"); };
    allow = false;
    a->SetExpanded(true);
    EXPECT_FALSE(a->Expanded());
    allow = true;
    a->SetExpanded(true);
    a->SetExpanded(true); // unchanged: no events
    EXPECT_TRUE(a->Expanded());
    // The refused attempt logs one entry, the accepted one logs two, and the repeated call none.
    EXPECT_EQ(log, (std::vector<std::string>{"expanding", "expanding", "expanded"}));
}

TEST(TreeModel, CheckPropagation) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* root = n->Add(nullptr, "root");
    Node* p = n->AddChild(root, "p");
    Node* x = n->AddChild(p, "x");
    Node* y = n->AddChild(p, "y");
    Node* other = n->AddChild(root, "other");
    std::vector<std::string> notified;
    v.OnChangeStateNotify = [&](TObject*, Node* node) { notified.push_back(node->Text()); };

    // One of p's two children is checked, so p turns grayed, and a grayed child makes root grayed
    // too. Notices run upwards from the nearest ancestor, and x, the node that was set directly,
    // is not among them.
    x->SetChecked(ckChecked);
    EXPECT_EQ(p->Checked(), ckGrayed);
    EXPECT_EQ(root->Checked(), ckGrayed);
    EXPECT_EQ(notified, (std::vector<std::string>{"p", "root"}));
    notified.clear();
    y->SetChecked(ckChecked);
    EXPECT_EQ(p->Checked(), ckChecked);
    EXPECT_EQ(root->Checked(), ckGrayed); // "other" is still unchecked
    EXPECT_EQ(notified, (std::vector<std::string>{"p"}));

    // Checking a parent: every descendant that changed is announced, the parent is not.
    notified.clear();
    root->SetChecked(ckChecked);
    EXPECT_EQ(other->Checked(), ckChecked);
    // p, x and y were already checked, so the downward pass changes only this node.
    EXPECT_EQ(notified, (std::vector<std::string>{"other"}));
    root->SetChecked(ckGrayed); // ignored
    EXPECT_EQ(root->Checked(), ckChecked);

    // A new child takes a checked parent's state, not a grayed one's.
    Node* late = n->AddChild(p, "late");
    // The new child arrives checked, so p stays wholly checked. Unchecking x then grays p, and the
    // next child has no definite state to inherit and starts unchecked.
    EXPECT_EQ(late->Checked(), ckChecked);
    x->SetChecked(ckUnchecked);
    EXPECT_EQ(p->Checked(), ckGrayed);
    EXPECT_EQ(n->AddChild(p, "later")->Checked(), ckUnchecked);
}

TEST(TreeModel, DeleteKeepsIndexesAndMarks) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* a = n->Add(nullptr, "a");
    Node* a1 = n->AddChild(a, "a1");
    Node* a2 = n->AddChild(a, "a2");
    Node* b = n->Add(nullptr, "b");
    Node* c = n->Add(nullptr, "c");
    a2->SetChecked(ckChecked);
    EXPECT_EQ(a->Checked(), ckGrayed);
    a->Expand(false);
    // Hot and drop-target marks are absolute indexes: they must follow the list.
    v.SetDropTarget(c); // index 4
    // The flat list is a, a1, a2, b, c. Removing index 1 moves c from 4 to 3, and the stored drop
    // target has to drop by one with it, or it would point past the end.
    a1->Delete();
    EXPECT_EQ(a->Checked(), ckChecked); // recomputed for the former ancestors
    EXPECT_EQ(c->GetAbsoluteIndex(), 3);
    EXPECT_EQ(v.DropTargetIndex(), 3);
    EXPECT_EQ(n->GetItem(v.DropTargetIndex()), c);
    v.SetDropTarget(a2);
    a->Delete(); // takes a2 with it
    // The marked node was deleted only as part of a's subtree. The mark must still be cleared,
    // because index 2 no longer exists in the two-node list.
    EXPECT_EQ(v.DropTargetIndex(), -1);
    EXPECT_EQ(n->GetItemsCount(), 2);
    EXPECT_EQ(b->GetAbsoluteIndex(), 0);
    EXPECT_FALSE(v.EnableChildrens());
    EXPECT_EQ(Children(nullptr, v), "b c");
    n->Clear();
    EXPECT_EQ(n->GetItemsCount(), 0);
    EXPECT_EQ(n->GetFirstNode(), nullptr);
}

TEST(TreeModel, DeleteFreesAMovedNodeThatComesEarlierInTheList) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* a = n->Add(nullptr, "a"); // index 0
    Node* b = n->Add(nullptr, "b"); // index 1
    Node* c = n->Add(nullptr, "c"); // index 2
    a->MoveTo(b, naAddChild);       // a now sits in b's subtree, before b in the list
    v.SetDropTarget(c);
    // The subtree occupies indexes 1 and 0, in that order from the top node. Deleting only entries
    // from b onwards would leave a in the list. Two entries before c go away, so c and its mark
    // both move from 2 to 0.
    b->Delete();
    ASSERT_EQ(n->GetItemsCount(), 1);
    EXPECT_EQ(n->GetItem(0), c);
    EXPECT_EQ(c->GetAbsoluteIndex(), 0);
    EXPECT_EQ(v.DropTargetIndex(), 0);
    EXPECT_EQ(Children(nullptr, v), "c");
}

TEST(TreeModel, MoveTo) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* a = n->Add(nullptr, "a");
    Node* b = n->Add(nullptr, "b");
    Node* c = n->Add(nullptr, "c");
    Node* b1 = n->AddChild(b, "b1");
    Node* b11 = n->AddChild(b1, "b11");
    // The two strings are the expected root row and the expected children of b after the move.
    struct Case {
        Node* node;
        Node* dest;
        TNodeAttachMode mode;
        const char* roots;
        const char* underB;
    };
    // Each row starts from the shape the previous row left.
    const Case cases[] = {
        {c, a, naInsert, "c a b", "b1"},
        {c, b, naAdd, "a b c", "b1"},
        {c, b, naAddFirst, "c a b", "b1"},
        {c, b, naAddChild, "a b", "b1 c"},
        {a, b, naAddChildFirst, "b", "a b1 c"},
        {b, b11, naAddChild, "b", "a b1 c"}, // under its own subtree: refused
        {b, b, naAdd, "b", "a b1 c"},        // onto itself: refused
        {b, nullptr, naAdd, "b", "a b1 c"},  // nowhere: refused
    };
    // Since the rows build on each other, changing or reordering one also changes what the later
    // ones must expect. The three refused moves come last and must leave both lists as they were.
    for (const auto& k : cases) {
        k.node->MoveTo(k.dest, k.mode);
        EXPECT_EQ(Children(nullptr, v), k.roots);
        EXPECT_EQ(Children(b, v), k.underB);
    }
    EXPECT_EQ(c->GetAbsoluteIndex(), 2); // moving never reorders the flat list
    EXPECT_EQ(a->Parent(), b);
}

TEST(TreeModel, MoveUpdatesChildrenMarkAndChecks) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* p = n->Add(nullptr, "p");
    Node* kid = n->AddChild(p, "kid");
    Node* q = n->Add(nullptr, "q");
    Node* done = n->AddChild(p, "done");
    done->SetChecked(ckChecked);
    EXPECT_EQ(p->Checked(), ckGrayed);
    // The unchecked child leaves: the parent is now wholly checked.
    kid->MoveTo(q, naAdd);
    EXPECT_EQ(p->Checked(), ckChecked);
    done->MoveTo(q, naAdd);
    // Nobody has children any more: no expander column is reserved.
    EXPECT_FALSE(v.EnableChildrens());
    v.SetShowLines(false);
    EXPECT_EQ(v.GetItemOffSet(p, 0), 3);
    kid->MoveTo(q, naAddChild);
    // p itself has no children, but the expander column is reserved for the whole tree as soon as
    // one node has some. At level 0 that adds the 9 pixel button and another gap of 3, giving 15.
    EXPECT_EQ(v.GetItemOffSet(p, 0), 3 + 9 + 3);
}

TEST(TreeModel, SortByTextAndColumn) {
    TKivExtTreeView v(nullptr);
    v.AddSection("one");
    v.AddSection("two");
    auto* n = v.Nodes();
    Node* p = n->Add(nullptr, "P");
    const char* names[] = {"delta", "Alpha", "charlie", "Bravo"};
    const char* col2[] = {"3", "", "1", ""};
    // Column 0 is the node's own text, so column 1 reads the sub-item "x" and column 2 reads the
    // value from col2.
    for (int i = 0; i < 4; ++i) {
        Node* k = n->AddChild(p, names[i]);
        k->SubItems()->Add("x");
        k->SubItems()->Add(col2[i]);
    }
    // Flat index 1 is delta, the first child created. It keeps that index through the sorts below,
    // which relink siblings and leave the list alone.
    n->AddChild(n->GetItem(1), "z");
    n->AddChild(n->GetItem(1), "y");
    v.SortChildrens(p, true);
    EXPECT_EQ(Children(p, v), "Alpha Bravo charlie delta");
    EXPECT_EQ(Children(n->GetItem(1), v), "y z"); // deeper levels sorted too
    v.SortChildrens(p, false);
    EXPECT_EQ(Children(p, v), "delta charlie Bravo Alpha");
    // Column 2: the second sub-item; two empty ones compare by lower-cased text.
    v.SetSortedColumn(2);
    v.SortChildrens(p, true);
    // Alpha and Bravo have empty column values and come first, ordered by their texts; then
    // charlie with "1" and delta with "3".
    EXPECT_EQ(Children(p, v), "Alpha Bravo charlie delta");
    v.SetSortedColumn(7); // no such column: ignored
    EXPECT_EQ(v.SortedColumn(), 2);
    // The handler replaces the column comparison. A positive result puts x after y, so longer
    // texts come first.
    v.OnCompare = [](TObject*, Node* x, Node* y, int& r) {
        r = static_cast<int>(y->Text().size()) - static_cast<int>(x->Text().size());
    };
    v.Sort(true);
    // Only charlie has seven letters. The other three have five each and compare equal, so their
    // order is not checked.
    EXPECT_EQ(Children(p, v).substr(0, 7), "charlie");
}

TEST(TreeModel, SubItemsAndSelection) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    Node* a = n->Add(nullptr, "a");
    Node* a1 = n->AddChild(a, "a1");
    Node* b = n->Add(nullptr, "b");
    auto* subs = a->SubItems();
    subs->Add("one");
    subs->Insert(0, "zero");
    // Valid positions are judged against the current count of 2. An insert at 5 is dropped, not
    // appended, and the delete at 9 is dropped too.
    subs->Insert(5, "ignored");
    subs->Delete(9);
    EXPECT_EQ(subs->Count(), 2);
    EXPECT_EQ(subs->GetSubItem(0)->Text(), "zero");
    EXPECT_EQ(subs->GetSubItem(2), nullptr);
    subs->ClearSubItems();
    EXPECT_EQ(subs->Count(), 0);

    std::vector<std::string> changes;
    v.OnChangeSelected = [&](TObject*, Node* node) { changes.push_back(node->Text()); };
    a1->SetSelected(true); // hidden under a collapsed parent: ignored
    EXPECT_FALSE(a1->Selected());
    a->SetSelected(true);
    b->SetSelected(true);
    EXPECT_FALSE(a->Selected());
    // In single selection, selecting b first deselects a, and that change is announced as well: a
    // on, a off, b on.
    EXPECT_EQ(changes, (std::vector<std::string>{"a", "a", "b"}));
    EXPECT_EQ(v.GetSelected(), b);
    v.SetMultiSelect(true);
    a->SetSelected(true);
    EXPECT_EQ(v.GetSelectionCount(), 2);
    std::vector<Node*> list;
    // b was selected before a, yet a is returned: the first node is decided by its place in the
    // tree, not by the order of selecting.
    EXPECT_EQ(v.GetSelections(list), a);
    EXPECT_EQ(list.size(), 2u);
    v.SetMultiSelect(false); // keeps only the first
    EXPECT_EQ(v.GetSelectionCount(), 1);
    EXPECT_EQ(v.GetSelected(), a);
    v.SetSelected(nullptr);
    EXPECT_EQ(v.GetSelectionCount(), 0);
}

TEST(TreeModel, ManyNodesStayConsistent) {
    TKivExtTreeView v(nullptr);
    auto* n = v.Nodes();
    // Each BeginUpdate needs its EndUpdate; here the pair encloses the whole bulk insertion.
    n->BeginUpdate();
    std::vector<Node*> roots;
    for (int i = 0; i < 50; ++i) {
        roots.push_back(n->Add(nullptr, "r" + std::to_string(i)));
        for (int j = 0; j < 4; ++j)
            n->AddChild(roots.back(), "c");
    }
    n->EndUpdate();
    v.FullExpand();
    // 50 roots with 4 children each make 250 rows of 16 pixels once everything is expanded.
    EXPECT_EQ(v.GetHeight(), 250 * 16);
    // Each deletion takes five nodes, so 25 of them leave 125. The entries at even positions in
    // roots are not used again afterwards.
    for (int i = 0; i < 50; i += 2)
        roots[i]->Delete();
    EXPECT_EQ(n->GetItemsCount(), 125);
    for (int i = 0; i < n->GetItemsCount(); ++i)
        EXPECT_EQ(n->GetItem(i)->GetAbsoluteIndex(), i);
    EXPECT_EQ(v.GetHeight(), 125 * 16);
}

} // namespace
