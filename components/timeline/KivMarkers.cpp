/*
 * Keeps an ordered list of time markers and reports changes through one callback. Every marker
 * holds its own copy of that callback, so a setter called on a marker reaches the same listener as
 * a call on the list. Adding or editing passes the marker concerned, while deleting, clearing and
 * changing the active index pass null, so a listener must accept null.
 */
#include "components/timeline/KivMarkers.h"

void TKivMarker3::Changed() {
    if (OnChange)
        OnChange(this);
}

void TKivMarker3::SetValue(double v) {
    if (v == Value)
        return;
    Value = v;
    Changed();
}

void TKivMarker3::SetCaption(const std::string& c) {
    if (c == Caption)
        return;
    Caption = c;
    Changed();
}

void TKivMarker3::SetVisible(bool v) {
    if (v == Visible)
        return;
    Visible = v;
    Changed();
}

void TKivMarker3::SetFullDraw(bool v) {
    if (v == FullDraw)
        return;
    FullDraw = v;
    Changed();
}

TKivMarkers3::~TKivMarkers3() {
    onChange_ = nullptr; // nobody listens to a list going away
    Clear();
}

void TKivMarkers3::Fire(TKivMarker3* marker) const {
    if (onChange_)
        onChange_(marker);
}

TKivMarker3* TKivMarkers3::AddMarker(double value) {
    auto marker = std::make_unique<TKivMarker3>(value);
    // The marker gets the callback before the list reports it, so a listener that edits the new
    // marker at once is notified of that too.
    marker->OnChange = onChange_;
    TKivMarker3* m = marker.get();
    markers_.push_back(std::move(marker));
    Fire(m);
    return m;
}

TKivMarker3* TKivMarkers3::InsertMarker(int index, double value) {
    if (index < 0 || index >= Count() - 1)
        return AddMarker(value);
    auto marker = std::make_unique<TKivMarker3>(value);
    marker->OnChange = onChange_;
    TKivMarker3* m = marker.get();
    markers_.insert(markers_.begin() + index, std::move(marker));
    Fire(m);
    return m;
}

void TKivMarkers3::DeleteMarker(int index) {
    if (index < 0 || index >= Count())
        return;
    markers_.erase(markers_.begin() + index);
    Fire(nullptr);
}

void TKivMarkers3::Move(int from, int to) {
    if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to)
        return;
    auto m = std::move(markers_[from]);
    markers_.erase(markers_.begin() + from);
    // The target counts places after the removal: moving 0 to 2 in A, B, C gives B, C, A.
    markers_.insert(markers_.begin() + to, std::move(m));
}

int TKivMarkers3::IndexOf(const TKivMarker3* marker) const {
    for (int i = Count() - 1; i >= 0; --i)
        if (markers_[i].get() == marker)
            return i;
    return -1;
}

TKivMarker3* TKivMarkers3::GetMarker(int index) const {
    return index < 0 || index >= Count() ? nullptr : markers_[index].get();
}

void TKivMarkers3::Clear() {
    markers_.clear();
    Fire(nullptr);
}

void TKivMarkers3::SetActivedMarker(int index) {
    if (index == activedMarker_)
        return;
    activedMarker_ = index;
    Fire(nullptr);
}

void TKivMarkers3::SetOnChange(TKivMarkerChange callback) {
    onChange_ = std::move(callback);
    // Markers added earlier hold copies of the old callback and would go on calling it without
    // this loop.
    for (auto& m : markers_)
        m->OnChange = onChange_;
}
