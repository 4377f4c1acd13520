// A page reduced to what e-book formats hold: headings, paragraphs with simple inline
// formatting, links, pictures, tables and notes. FictionBook and MOBI books are written from it.
#pragma once

#include "services/ebookwriters/PageFolder.h"

#include <string>
#include <vector>

namespace ebookwriters {

struct Inline {
    enum class Kind {
        Text,
        Strong,
        Emphasis,
        Strike,
        Sub,
        Sup,
        Code,
        Link,
        NoteRef,
        Picture,
        Break
    };
    Kind kind = Kind::Text;
    std::string text; // Text: the words; Link: "#anchor" or an outside address; NoteRef: note id
    int picture = -1; // Picture: index into Book::pictures
    std::vector<Inline> children;

    static Inline Of(Kind kind, std::string text = {}, int picture = -1) {
        Inline i;
        i.kind = kind;
        i.text = std::move(text);
        i.picture = picture;
        return i;
    }
};

struct Cell {
    bool header = false;
    int colspan = 1, rowspan = 1;
    std::vector<Inline> content;
};

struct Block {
    enum class Kind { Paragraph, Heading, Picture, Table, Rule };
    Kind kind = Kind::Paragraph;
    int level = 0;                    // Heading: 1..6
    std::vector<std::string> anchors; // ids of the page that lead here
    std::vector<Inline> content;      // Paragraph, Heading
    int picture = -1;                 // Picture
    std::vector<std::vector<Cell>> rows;
};

struct Note {
    std::string id;
    std::string label; // what the reference to it shows ("1", "*")
    std::vector<Block> blocks;
};

struct Picture {
    std::string type; // "image/png" ...
    std::string bytes;
};

struct Book {
    std::string title;
    std::string language; // from the page's lang, when it has one
    std::vector<Block> blocks;
    std::vector<Note> notes;
    std::vector<Picture> pictures;
};

// Reads the parsed page into a book, with its pictures' bytes; throws WriteError.
Book BuildBook(PageFolder& page);

// The text of inlines, formatting left out.
std::string PlainText(const std::vector<Inline>& content);

} // namespace ebookwriters
