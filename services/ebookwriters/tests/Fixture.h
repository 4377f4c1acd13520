// A small page the way the office engine's HTML export writes one: a heading, paragraphs, a
// link, a table, a footnote, a style sheet and two pictures made here with Qt.
#pragma once

#include <filesystem>
#include <string>

namespace ebooktest {

namespace fs = std::filesystem;

inline constexpr const char* kSentence = "The quick brown fox jumps over the lazy dog.";
inline constexpr const char* kCellText = "Cell beta";
inline constexpr const char* kNoteText = "A note about the fox.";

class TempDir {
public:
    TempDir();
    ~TempDir();
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

std::string ReadFile(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);

// The two pictures' bytes (a red PNG and a blue JPEG).
struct Pictures {
    std::string png, jpeg;
};
const Pictures& FixturePictures();

// Writes index.html, style.css, images/red.png, images/blue.jpg into `folder` and answers the
// page's path. `extraBody` goes at the end of the body.
fs::path WritePage(const fs::path& folder, const std::string& extraBody = {});

} // namespace ebooktest
