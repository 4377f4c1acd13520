// Writes a book's lines as markup. The walk is shared; a format gives its tag names and the
// look of line breaks, pictures, links and note references.
#pragma once

#include "services/ebookwriters/BookModel.h"

#include <string>
#include <string_view>
#include <vector>

namespace ebookwriters {

// Text for XML or HTML: markup characters escaped, control characters (which XML 1.0 cannot
// hold) left out.
std::string MarkupText(std::string_view s);

class InlineWriter {
public:
    struct Tags {
        const char *strong, *emphasis, *strike;
    };

protected:
    explicit InlineWriter(Tags tags) : tags_(tags) {}
    virtual ~InlineWriter() = default;

    // `inLink`: inside a link, where no other link may start.
    void Inlines(const std::vector<Inline>& content, bool inLink);

    virtual void LineBreak() = 0;
    virtual void InlinePicture(int picture) = 0;
    virtual void Link(const Inline& link, bool inLink) = 0;
    virtual void NoteReference(const Inline& ref, bool inLink) = 0;

    std::string out_;

private:
    Tags tags_;
};

} // namespace ebookwriters
