// Sets and the small value types every class-library unit shares; the geometry records
// (TRect, TPoint, TSize) live in the painting layer's Geometry.h.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <initializer_list>

#include "platform/vcl/graphics/Geometry.h"
#include "platform/win/WinTypes.h"

// A set over a small enumeration (values 0..N-1): `Set<TShiftStateE, 8> s{ssShift}`.
template <typename E, size_t N = 64> class Set {
public:
    constexpr Set() = default;
    Set(std::initializer_list<E> items) {
        for (E e : items)
            bits_.set(static_cast<size_t>(e));
    }
    bool Contains(E e) const { return bits_.test(static_cast<size_t>(e)); }
    Set& operator<<(E e) {
        bits_.set(static_cast<size_t>(e));
        return *this;
    }
    Set& operator>>(E e) {
        bits_.reset(static_cast<size_t>(e));
        return *this;
    }
    Set operator+(const Set& o) const { return Set(bits_ | o.bits_); }
    Set operator-(const Set& o) const { return Set(bits_ & ~o.bits_); }
    Set operator*(const Set& o) const { return Set(bits_ & o.bits_); }
    Set& operator+=(const Set& o) {
        bits_ |= o.bits_;
        return *this;
    }
    Set& operator-=(const Set& o) {
        bits_ &= ~o.bits_;
        return *this;
    }
    bool operator==(const Set& o) const { return bits_ == o.bits_; }
    bool Empty() const { return bits_.none(); }
    void Clear() { bits_.reset(); }

private:
    explicit Set(std::bitset<N> b) : bits_(b) {}
    std::bitset<N> bits_;
};

enum TShiftStateE { ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble };
using TShiftState = Set<TShiftStateE, 8>;

enum TMouseButton { mbLeft, mbRight, mbMiddle };

enum TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom };
enum TAnchorKind { akLeft, akTop, akRight, akBottom };
using TAnchors = Set<TAnchorKind, 4>;

enum TAlignment { taLeftJustify, taRightJustify, taCenter };
enum TVerticalAlignment { taAlignTop, taAlignBottom, taVerticalCenter };

// Opaque handles of the window layer: ids in a handle table, never pointers.
struct HWND__;
using HWND = HWND__*;
using HCURSOR = void*;
using HICON = void*;
using HMENU = void*;
using HINSTANCE = void*;
using HMODULE = void*;
using TCursor = int;
