/*
 * Keeps one table that links a keyword to a factory and a class test for skin records. The rows
 * exist in two sorted lists, byRead for lookup by keyword and byWrite for lookup by class. Changes
 * are made in byWrite, from which Sort rebuilds byRead. The built-in rows are added on first use.
 * The public functions hold one non-recursive lock for their whole run, so a factory or class test
 * must not call back into them.
 */
#include "platform/skin/SkinKeywords.h"

#include <algorithm>
#include <mutex>

namespace {

struct Table {
    std::vector<TspSkinKeyword> byRead;
    std::vector<TspSkinKeyword> byWrite;
    void Sort() {
        // Copying first makes byWrite the one list to edit. Both sorts are stable, so among rows
        // of equal position the newly added one comes last and loses to those before it.
        byRead = byWrite;
        std::stable_sort(byRead.begin(), byRead.end(), [](const auto& a, const auto& b) {
            return a.ReadPosition < b.ReadPosition;
        });
        std::stable_sort(byWrite.begin(), byWrite.end(), [](const auto& a, const auto& b) {
            return a.WritePosition < b.WritePosition;
        });
    }
};

void AddPackRows(Table& t);

Table& TheTable() {
    // C++ runs this initialiser once even when threads race, but the table it returns is shared,
    // so callers must hold TableLock while using it.
    static Table table = [] {
        Table t;
        AddPackRows(t);
        return t;
    }();
    return table;
}

// The cast also accepts classes derived from T and turns down a null record. The factory's object
// is not kept here.
template <class T> TspSkinKeyword Row(int read, int write, const char* keyword) {
    return {read, write, keyword,
            [](const std::string& name) -> TspDataSkinControl* { return new T(name); },
            [](const TspDataSkinControl* r) { return dynamic_cast<const T*>(r) != nullptr; }};
}

void AddPackRows(Table& t) {
    t.byWrite = {
        Row<TspDataSkinSlider>(20, 20, "slider"),
        Row<TspDataSkinBevel>(21, 21, "bevel"),
        Row<TspDataSkinPanelControl>(22, 22, "panel"),
        Row<TspDataSkinExPanelControl>(23, 23, "expanel"),
        Row<TspDataSkinMenuButtonControl>(24, 24, "menubutton"),
        Row<TspDataSkinButtonControl>(25, 25, "button"),
        Row<TspDataSkinCheckRadioControl>(26, 26, "checkradio"),
        Row<TspDataSkinGaugeControl>(27, 27, "gauge"),
        Row<TspDataSkinSplitterControl>(28, 28, "splitter"),
        Row<TspDataSkinTrackBarControl>(29, 29, "trackbar"),
        Row<TspDataSkinLabelControl>(30, 30, "label"),
        Row<TspDataSkinStdLabelControl>(31, 31, "stdlabel"),
        Row<TspDataSkinBitLabelControl>(32, 32, "bitlabel"),
        Row<TspDataSkinFrameRegulator>(33, 33, "frameregulator"),
        Row<TspDataSkinFrameGauge>(34, 34, "framegauge"),
        Row<TspDataSkinAnimateControl>(35, 35, "animate"),
        Row<TspDataSkinUpDownControl>(36, 36, "updown"),
        Row<TspDataSkinSwitchControl>(37, 37, "switch"),
        Row<TspDataSkinGridControl>(38, 38, "grid"),
        Row<TspDataSkinTabControl>(39, 39, "tab"),
        Row<TspDataSkinMainMenuBar>(40, 40, "mainmenubar"),
        Row<TspDataSkinControlBar>(41, 41, "controlbar"),
        Row<TspDataSkinMemoControl>(42, 42, "memo"),
        Row<TspDataSkinEditControl>(43, 43, "edit"),
        Row<TspDataSkinCheckListBox>(44, 44, "checklistbox"),
        Row<TspDataSkinListBox>(45, 45, "listbox"),
        Row<TspDataSkinComboBox>(46, 46, "combobox"),
        Row<TspDataSkinScrollBarControl>(47, 47, "scrollbar"),
        Row<TspDataSkinSpinEditControl>(48, 48, "spinedit"),
        Row<TspDataSkinScrollBoxControl>(49, 49, "scrollbox"),
        Row<TspDataSkinTreeView>(50, 51, "treeview"),
        Row<TspDataSkinListView>(51, 52, "listview"),
        Row<TspDataSkinRichEdit>(52, 53, "richedit"),
    };
    t.Sort();
}

// A local static is ready on first use, even when a registration runs from another file's static
// initialiser.
std::mutex& TableLock() {
    static std::mutex m;
    return m;
}

} // namespace

void RegisterSkinKeyword(const TspSkinKeyword& row) {
    std::lock_guard lock(TableLock());
    Table& t = TheTable();
    auto& rows = t.byWrite;
    // Removing the old row first keeps keywords unique. The new row may bring other positions and
    // another class.
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const TspSkinKeyword& r) { return r.Keyword == row.Keyword; }),
               rows.end());
    rows.push_back(row);
    t.Sort();
}

// An unknown keyword is no error, and built-in rows can be removed as well.
void UnregisterSkinKeyword(const std::string& keyword) {
    std::lock_guard lock(TableLock());
    Table& t = TheTable();
    auto& rows = t.byWrite;
    rows.erase(std::remove_if(rows.begin(), rows.end(),
                              [&](const TspSkinKeyword& r) { return r.Keyword == keyword; }),
               rows.end());
    t.Sort();
}

TspDataSkinControl* CreateSkinRecordByKeyword(const std::string& keyword,
                                              const std::string& IDName) {
    std::lock_guard lock(TableLock());
    for (const TspSkinKeyword& r : TheTable().byRead)
        if (r.Keyword == keyword)
            return r.Create(IDName);
    return nullptr;
}

std::string SkinRecordKeyword(const TspDataSkinControl* record) {
    std::lock_guard lock(TableLock());
    for (const TspSkinKeyword& r : TheTable().byWrite)
        if (r.IsOfClass(record))
            return r.Keyword;
    return {};
}

// The copy is made under the lock, so the caller can walk it while rows are added or removed.
std::vector<TspSkinKeyword> SkinKeywordsInReadOrder() {
    std::lock_guard lock(TableLock());
    return TheTable().byRead;
}
