/*
 * Reads and writes a skin record of font settings and named rectangles, looks a rectangle up by
 * name, and merges the record's picture and mask into one bitmap with alpha. An ini file holds the
 * names as a list under RectNames, with two rectangles per name. Loading replaces the whole set
 * and sorts it, which the search in GetRect relies on; rectangles added later through AddRect need
 * a SortRects call before lookups. The bitmap is made on the first successful GetRgbaHdc call and
 * kept.
 */
#include "itemview/UcpSkinData.h"

#include <algorithm>

#include "platform/skin/SkinData.h"
#include "platform/skin/SkinKeywords.h"
#include "platform/skin/SkinValues.h"

namespace {

constexpr const char* kRectNames = "RectNames";
constexpr const char* kClientSuffix = ".Client";
constexpr size_t kNamesPiece = 2047;

// Folds ASCII letters only and compares the rest as unsigned bytes; a shorter name sorts before a
// longer one that starts with it, so "Item" comes before "item2". SortRects and GetRect must share
// this order.
int CompareNoCase(const std::string& a, const std::string& b) {
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca = static_cast<unsigned char>(ca + 32);
        if (cb >= 'A' && cb <= 'Z')
            cb = static_cast<unsigned char>(cb + 32);
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::vector<std::string> SplitAtSpaces(const std::string& s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && s[i] == ' ')
            ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ')
            ++j;
        if (j > i)
            out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

} // namespace

UcpSkinData::UcpSkinData(const std::string& AIDName) : TspDataSkinControl(AIDName) {}

UcpSkinData::~UcpSkinData() = default;

void UcpSkinData::LoadFromFile(TCustomIniFile* IniFile) {
    TspDataSkinControl::LoadFromFile(IniFile);
    const std::string& s = IDName;
    FontName = IniFile->ReadString(s, "FontName", "Arial");
    FontStyle = ReadFontStyles(IniFile, s, "FontStyle");
    FontHeight = IniFile->ReadInteger(s, "FontHeight", 12);
    FontColor = ReadColor(IniFile, s, "FontColor", 0);
    RgbaSupport = ReadBoolean(IniFile, s, "RgbaSupport");

    rectNames_ = IniFile->ReadString(s, kRectNames, "");
    // Numbered keys are read until the first empty one and joined with nothing between, because
    // SaveToFile may cut in the middle of a name.
    for (int i = 1;; ++i) {
        const std::string more = IniFile->ReadString(s, kRectNames + std::to_string(i), "");
        if (more.empty())
            break;
        rectNames_ += more;
    }
    ClearRects();
    for (const std::string& name : SplitAtSpaces(rectNames_))
        AddRect(name, ReadRect(IniFile, s, name), ReadRect(IniFile, s, name + kClientSuffix));
    rectNames_.clear();
    SortRects();
}

void UcpSkinData::SaveToFile(TCustomIniFile* IniFile) {
    TspDataSkinControl::SaveToFile(IniFile);
    const std::string& s = IDName;
    IniFile->WriteString(s, "FontName", FontName);
    IniFile->WriteInteger(s, "FontHeight", FontHeight);
    WriteFontStyles(IniFile, s, "FontStyle", FontStyle);
    WriteColor(IniFile, s, "FontColor", FontColor);
    WriteBoolean(IniFile, s, "RgbaSupport", RgbaSupport);

    rectNames_.clear();
    for (const auto& r : rects_) {
        WriteRect(IniFile, s, r->Name, r->Rect);
        WriteRect(IniFile, s, r->Name + kClientSuffix, r->ClientRect);
        if (!rectNames_.empty())
            rectNames_ += ' ';
        rectNames_ += r->Name;
    }
    // Long lists go into numbered keys: some readers cut a value at 2047 characters.
    if (rectNames_.size() <= kNamesPiece) {
        IniFile->WriteString(s, kRectNames, rectNames_);
    } else {
        // A list of 5000 characters is written as 2047 under RectNames, 2047 under RectNames1 and
        // the last 906 under RectNames2.
        IniFile->WriteString(s, kRectNames, rectNames_.substr(0, kNamesPiece));
        size_t pos = kNamesPiece;
        for (int i = 1; pos < rectNames_.size(); ++i, pos += kNamesPiece)
            IniFile->WriteString(s, kRectNames + std::to_string(i),
                                 rectNames_.substr(pos, kNamesPiece));
    }
    rectNames_.clear();
}

void UcpSkinData::AddRect(const std::string& Name, const TRect& Rect, const TRect& ClientRect) {
    auto info = std::make_unique<UcpItemViewRectInfo>();
    info->Name = Name;
    info->Rect = Rect;
    info->ClientRect = ClientRect;
    rects_.push_back(std::move(info));
}

TRect UcpSkinData::GetRect(const std::string& Name) const {
    std::string name = Name;
    bool client = false;
    const size_t sl = std::char_traits<char>::length(kClientSuffix);
    // The suffix is matched by exact case, unlike the name, and needs at least one character
    // before it, so ".Client" alone is looked up as a plain name.
    if (name.size() >= sl + 1 && name.compare(name.size() - sl, sl, kClientSuffix) == 0) {
        name.resize(name.size() - sl);
        client = true;
    }
    if (rects_.empty())
        return TRect();
    auto answer = [client](const UcpItemViewRectInfo& r) { return client ? r.ClientRect : r.Rect; };
    int lo = 0, hi = static_cast<int>(rects_.size()) - 1;
    if (CompareNoCase(name, rects_[lo]->Name) == 0)
        return answer(*rects_[lo]);
    if (CompareNoCase(name, rects_[hi]->Name) == 0)
        return answer(*rects_[hi]);
    // Both ends are already ruled out, so lo and hi stay on tested entries and the search ends
    // once nothing lies between them. A name not found gives a default TRect.
    while (hi - lo > 1) {
        const int mid = (lo + hi) / 2;
        const int c = CompareNoCase(name, rects_[mid]->Name);
        if (c == 0)
            return answer(*rects_[mid]);
        if (c < 0)
            hi = mid;
        else
            lo = mid;
    }
    return TRect();
}

void UcpSkinData::ClearRects() {
    rects_.clear();
}

void UcpSkinData::SortRects() {
    std::stable_sort(rects_.begin(), rects_.end(), [](const auto& a, const auto& b) {
        return CompareNoCase(a->Name, b->Name) < 0;
    });
}

HDC UcpSkinData::GetRgbaHdc(TspSkinData* SkinData) {
    // Once built, the bitmap serves every later call, whatever SkinData is passed. If a condition
    // fails nothing is kept: the call returns null and the next one tries again.
    if (RgbaSupport && !rgba_ && SkinData && PictureIndex != -1 && MaskPictureIndex != -1) {
        const QImage& pic = SkinData->Picture(PictureIndex);
        const QImage& mask = SkinData->Picture(MaskPictureIndex);
        if (!pic.isNull() && !mask.isNull() && pic.size() == mask.size()) {
            // Writing through scanLine detaches this copy, so the skin's own picture keeps its
            // pixels.
            QImage p = pic.convertToFormat(QImage::Format_RGB32);
            const QImage m = mask.convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < p.height(); ++y) {
                uint8_t* d = p.scanLine(y);
                const uint8_t* mm = m.constScanLine(y);
                for (int x = 0; x < p.width(); ++x, d += 4, mm += 4) {
                    // The first byte of the mask pixel serves as alpha: colour 200 under alpha 128
                    // becomes 25600 >> 8 = 100. Dividing by 256 keeps each colour at or below
                    // alpha, as premultiplied pixels require; 255 under 255 becomes 254.
                    const unsigned a = mm[0];
                    d[0] = static_cast<uint8_t>(d[0] * a >> 8);
                    d[1] = static_cast<uint8_t>(d[1] * a >> 8);
                    d[2] = static_cast<uint8_t>(d[2] * a >> 8);
                    d[3] = static_cast<uint8_t>(a);
                }
            }
            // The bytes are already in their final form, so they are only relabelled; converting
            // from RGB32 would treat each pixel as opaque and lose the alpha.
            p.reinterpretAsFormat(QImage::Format_ARGB32_Premultiplied);
            rgba_ = std::make_unique<TBitmap>();
            rgba_->SetAlphaFormat(afPremultiplied);
            rgba_->SetImage(p);
        }
    }
    return rgba_ ? rgba_->Canvas()->Handle() : nullptr;
}

void RegisterUcpSkinData() {
    RegisterSkinRecordClass<UcpSkinData>(63, 63, "ucpskindata");
}
