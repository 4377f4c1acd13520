// Time markers: a position on the time axis with a caption and a hint, and an owned list of
// them with one change callback (the ruler's markers and the container's guide markers).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

class TKivMarker3;
using TKivMarkerChange = std::function<void(TKivMarker3* marker)>;

class TKivMarker3 {
public:
    explicit TKivMarker3(double value = 0) : Value(value) {}

    void SetValue(double v);
    void SetCaption(const std::string& c);
    void SetVisible(bool v);
    void SetFullDraw(bool v);

    double Value = 0;
    std::string Hint;
    std::string Caption;
    bool Fixed = false; // no setter: fixed markers are made fixed by their owner
    bool Visible = true;
    bool FullDraw = false;
    TKivMarkerChange OnChange;

private:
    void Changed();
};

class TKivMarkers3 {
public:
    TKivMarkers3() = default;
    ~TKivMarkers3();
    TKivMarkers3(const TKivMarkers3&) = delete;
    TKivMarkers3& operator=(const TKivMarkers3&) = delete;

    TKivMarker3* AddMarker(double value);
    // Below 0 or not below count - 1: appended, as AddMarker.
    TKivMarker3* InsertMarker(int index, double value);
    void DeleteMarker(int index);
    void Move(int from, int to);
    int IndexOf(const TKivMarker3* marker) const;
    TKivMarker3* GetMarker(int index) const;
    int Count() const { return static_cast<int>(markers_.size()); }
    void Clear();
    void SetActivedMarker(int index);
    int ActivedMarker() const { return activedMarker_; }
    void SetOnChange(TKivMarkerChange callback);
    const TKivMarkerChange& OnChange() const { return onChange_; }

    bool ShowHint = false;

private:
    void Fire(TKivMarker3* marker) const;
    std::vector<std::unique_ptr<TKivMarker3>> markers_;
    TKivMarkerChange onChange_;
    int activedMarker_ = -1;
};
