// The trim bar's plain items: selections (ranges with optional fade parts that never overlap
// and stay in index order) and markers, each list owned by the control and reporting every
// change through one bound handler.
#pragma once

#include <functional>
#include <memory>
#include <vector>

// Fired after a change; the control binds it to its invalidation.
using TKivMTChangeEvent = std::function<void(int a, int b)>;

class TKivMTSelection {
public:
    int Start() const { return FStart; }
    int End() const { return FEnd; }
    int FadeIn() const { return FFadeIn; }
    int FadeOut() const { return FFadeOut; }
    bool UseFade() const { return FUseFade; }

    // Each refuses a value that would break Start <= FadeIn <= FadeOut <= End.
    void SetStart(int v);
    void SetEnd(int v);
    void SetFadeIn(int v);
    void SetFadeOut(int v);
    void SetBounds(int Start, int End, int FadeOut, int FadeIn);

    bool FixedStart = false, FixedEnd = false, FixedFadeIn = false, FixedFadeOut = false;

private:
    friend class TKivMTSelections;
    void Changed();
    int FStart = 0, FEnd = 0, FFadeIn = 0, FFadeOut = 0;
    bool FUseFade = false;
    TKivMTChangeEvent FOnChange;
};

class TKivMTSelections {
public:
    explicit TKivMTSelections(TKivMTChangeEvent onChange = nullptr);
    virtual ~TKivMTSelections();

    int GetCount() const { return static_cast<int>(items_.size()); }
    TKivMTSelection* GetSelection(int index) const;
    bool UseFade() const { return FUseFade; }
    void SetUseFade(bool v);
    // A zeroed item at index (the count appends); null for an index outside 0..count.
    TKivMTSelection* Insert(int index);
    // Cuts selection index at v, the new first part taking index; false when v is not inside.
    bool Split(int index, int v);
    void Delete(int index);
    void Clear();

private:
    void Changed();
    std::vector<std::unique_ptr<TKivMTSelection>> items_;
    bool FUseFade = false;
    TKivMTChangeEvent FOnChange;
};

class TKivMTMarker {
public:
    int Value() const { return FValue; }
    bool Fixed() const { return FFixed; }
    void SetValue(int v);
    void SetFixed(bool v);

private:
    friend class TKivMTMarkers;
    int FValue = 0;
    bool FFixed = false;
    TKivMTChangeEvent FOnChange;
};

class TKivMTMarkers {
public:
    explicit TKivMTMarkers(TKivMTChangeEvent onChange = nullptr);
    virtual ~TKivMTMarkers();

    int GetCount() const { return static_cast<int>(items_.size()); }
    TKivMTMarker* GetMarker(int index) const;
    TKivMTMarker* Insert(int index);
    void Delete(int index);
    void Clear();

private:
    void Changed();
    std::vector<std::unique_ptr<TKivMTMarker>> items_;
    TKivMTChangeEvent FOnChange;
};
