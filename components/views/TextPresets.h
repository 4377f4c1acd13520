// Text-effect presets: the settings of one preset, presets grouped in categories, the preset
// XML file and the transform script that previews a preset. Numbers in files and scripts use
// the C locale whatever the user's locale is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Text {

struct Font {
    std::string Name = "Arial";
    double Size = 10.0;
    int32_t AlignVertical = 1;
    int32_t AlignHorizontal = 1;
    uint8_t Bold = 0, Italic = 0, Underline = 0, Strikeout = 0;
};

struct Brush {
    int32_t Type = 1000;
    int32_t Color1 = 355;
    int32_t Color2 = 65536;
    int32_t Alpha1 = 255, Alpha2 = 255;
    int32_t TextureAlpha = 255;
    int32_t TextureMode = 1;
    std::string TexturePath;
};

struct Shadow {
    uint8_t Visible = 1;
    double DistanceX = 0.02, DistanceY = 0.02;
    int32_t Color = 0;
    int32_t Alpha = 120;
    double BlurSize = 0.005;
};

struct Edge {
    uint8_t Visible = 1;
    double Dist = 0.03;
    int32_t Color = 65536;
    int32_t Alpha = 255;
};

struct Animation {
    int32_t StartId = 0, EndId = 0;
    double FadeIn = 0.3;
    double FadeOut = 0.7;
};

struct Settings {
    Text::Font Font;
    Text::Brush Brush;
    Text::Shadow Shadow;
    Text::Edge Edge;
    Text::Animation Animation;
};

} // namespace Text

namespace TextListView {

// Which settings a preset file carries, and whether previews animate.
enum ViewType { viewGeneral, viewDrawOnly, viewAnimationOnly };

struct TextPreset {
    std::string Name;
    Text::Settings Settings;
};

struct Category {
    std::string Name = "Untitled";
    std::vector<TextPreset> Presets;
    uint8_t Custom = 0;
};

// The preset file as text (UTF-8, with an XML declaration).
std::string WritePresets(const std::vector<Category>& categories, ViewType style);
// Reads the categories of a preset file's text into `out` (emptied first); false when the
// text is not well-formed XML. Only elements count: blank text, comments and processing
// instructions between them are not categories or presets.
bool ReadPresets(const std::string& xmlText, ViewType style, std::vector<Category>& out);
// Reads a file; false when it cannot be read or parsed (`out` then stays empty).
bool LoadPresets(const std::string& path, ViewType style, std::vector<Category>& out);
// Writes a file through a temporary beside it, so a failed write keeps the old file. False
// when the path has no folder part or the folder cannot be made.
bool SavePresets(const std::string& path, const std::vector<Category>& categories, ViewType style);

// "%lf" as the C library writes it in the C locale (six decimals).
std::string FormatLf(double v);
// The timeline's two fade lengths in percent, truncated as computed in extended precision
// (so the default fade-in 0.3 gives 29).
int FadeInPercent(double fadeIn);
int FadeOutPercent(double fadeOut);

// The preview script of a preset over a bitmap of the given size.
std::string BuildPreviewScript(const Text::Settings& settings, const std::string& showText,
                               double showTextSize, double scaleSource, int bitmapWidth,
                               int bitmapHeight);

} // namespace TextListView
