/*
 * Parses the book and gathers a small XML text from its description: the first author, title,
 * annotation, a cover mark and the publisher. Build loads the document and strips layout white
 * space, then collects the escaped pieces in a local string and stores them in one step. The
 * parsed document stays in dom_ for the walk that follows, so Build must run before ReleaseDom.
 */
#include "fb2porter/Metadata.h"

#include "fb2porter/Attributes.h"
#include "fb2porter/File.h"

namespace FB2Converter {

std::u16string EscapeXmlText(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    // One pass over the source characters, so the ampersand that a replacement brings in is not
    // escaped again.
    for (char16_t c : text) {
        switch (c) {
        case u'&':
            out += u"&amp;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

Metadata::Metadata() : dom_(NewDocument()) {}

bool Metadata::Build(const std::string& path) {
    // Cleared first, so a failed load cannot leave the text of an earlier book.
    text_.clear();
    bool loaded = false;
    try {
        // Spaces between two inline elements separate words: load them all, then drop only
        // the layout white space between blocks.
        dom_->put_preserveWhiteSpace(true);
        dom_->shareNames(); // a few dozen names for millions of nodes
        loaded = dom_->load(path);
        dom_->put_preserveWhiteSpace(false);
        if (!loaded)
            return false;
        DropLayoutWhiteSpace(dom_);
        IXMLDOMNodePtr description =
            dom_->selectSingleNode(std::string_view("FictionBook/description"));
        // A book without a description still counts as loaded; its text stays empty.
        if (!description)
            return true;
        std::u16string t;
        if (IXMLDOMNodePtr info = description->selectSingleNode(std::string_view("title-info"))) {
            if (IXMLDOMNodePtr author = info->selectSingleNode(std::string_view("author"))) {
                IXMLDOMNodePtr last = author->selectSingleNode(std::string_view("last-name"));
                IXMLDOMNodePtr first = author->selectSingleNode(std::string_view("first-name"));
                IXMLDOMNodePtr middle = author->selectSingleNode(std::string_view("middle-name"));
                // The name parts go last, first, middle, as in "Doe Jane Ann"; with none of the
                // three there is no author element.
                if (last || first || middle) {
                    t += u"<author>";
                    if (last)
                        t += EscapeXmlText(last->text());
                    if (first)
                        t += u" " + EscapeXmlText(first->text());
                    if (middle)
                        t += u" " + EscapeXmlText(middle->text());
                    t += u"</author>";
                }
            }
            if (IXMLDOMNodePtr title = info->selectSingleNode(std::string_view("book-title")))
                t += u"<name>" + EscapeXmlText(title->text()) + u"</name>";
            if (IXMLDOMNodePtr annotation = info->selectSingleNode(std::string_view("annotation")))
                t += u"<annotation>" + EscapeXmlText(annotation->text()) + u"</annotation>";
            // The mark says only that a cover image with a non-empty href exists; the picture
            // itself is not looked up.
            if (IXMLDOMNodePtr cover = info->selectSingleNode(std::string_view("coverpage")))
                if (IXMLDOMNodePtr image = cover->selectSingleNode(std::string_view("image")))
                    if (!GetAttributeByLocalName(image, u"href").empty())
                        t += u"<coverpage>1</coverpage>";
        }
        if (IXMLDOMNodePtr publish =
                description->selectSingleNode(std::string_view("publish-info")))
            if (IXMLDOMNodePtr publisher = publish->selectSingleNode(std::string_view("publisher")))
                t += u"<publisher>" + EscapeXmlText(publisher->text()) + u"</publisher>";
        text_ = std::move(t);
    } catch (const std::exception&) {
        // The flag loaded keeps its value: an exception after the load costs the text but not the
        // book, so Build still answers true.
        text_.clear();
    }
    if (!text_.empty())
        text_ = u"<meta>" + text_ + u"</meta>";
    return loaded;
}

} // namespace FB2Converter
