// The clipboard (text and images), over the Qt clipboard. UI thread only.
#pragma once

#include <string>

#include "platform/vcl/Classes.h"

class TBitmap;

inline constexpr UINT CF_TEXT = 1, CF_BITMAP = 2, CF_UNICODETEXT = 13, CF_HDROP = 15;

class TClipboard : public TPersistent {
public:
    std::string AsText() const;
    void SetAsText(const std::string& text);
    bool HasFormat(UINT format) const;
    void Clear();
    // Open and Close group changes in the class library; each change is whole here.
    void Open() {}
    void Close() {}
    bool GetBitmap(TBitmap* bitmap) const;
    void SetBitmap(const TBitmap* bitmap);
};

TClipboard* Clipboard();
