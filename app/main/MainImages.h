// The main window's small pictures, drawn by the program: the document icons of the tabs and
// the files menu, and the pictures of the menu items.
#pragma once

class TCustomImageList;

namespace mainimages {

// Tab and files-menu icons (16 x 16), by the record's icon index: 0 PDF, 1 DOC, 2 DOCX, 3 ODT,
// 4 RTF, 5 HTML, 6 TXT, 7 PPT, 8 PPTX, 9 TIFF, 10 presentation, 11 other document; then the
// state icons below.
inline constexpr int kIconCannotConvert = 12;
inline constexpr int kIconError = 14;
void FillTabImages(TCustomImageList* list);

// Menu pictures (16 x 16): 0 add files, 1 previous page, 2 next page, 3 close, 4 zoom in,
// 5 zoom out, 6 about, 7 help, 8 close all, 9 print.
void FillMenuImages(TCustomImageList* list);

} // namespace mainimages
