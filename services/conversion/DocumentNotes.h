// The footnotes and endnotes of a word-processing package (DOCX, ODT) as plain text, for text
// targets: the office engine's text export keeps a note's number in the body but drops its text.
#pragma once

#include <string>

namespace conversion {

// "[label] text" per note, footnotes in the order the body refers to them, then endnotes;
// labels as the document numbers them. Empty for a document without notes, for other kinds
// of file and for a package that cannot be read within its bounds.
std::string NotesText(const std::string& package);

// The same from a package's parts (exposed for the fuzz target): WordprocessingML's body,
// footnotes, endnotes and settings, or OpenDocument's content (the others left empty).
std::string DocxNotes(const std::string& document, const std::string& footnotes,
                      const std::string& endnotes, const std::string& settings);
std::string OdtNotes(const std::string& content);

} // namespace conversion
