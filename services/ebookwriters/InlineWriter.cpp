/*
 * Turns a tree of inlines into escaped markup at the end of `out_`. Inlines walks it depth first:
 * text is escaped, formatting is wrapped around its children, and breaks, pictures, links and note
 * references go to the format's overrides. Those overrides may call Inlines again for the
 * children, so inLink has to be handed down through each level.
 */
#include "services/ebookwriters/InlineWriter.h"

#include "platform/xml/XmlEscape.h"

namespace ebookwriters {

std::string MarkupText(std::string_view s) {
    std::string clean;
    clean.reserve(s.size());
    // The cast is needed where char is signed: UTF-8 bytes from 0x80 up would compare as negative
    // and be lost.
    for (char c : s)
        if (static_cast<uint8_t>(c) >= 0x20 || c == '\t' || c == '\n' || c == '\r')
            clean += c;
    return xml::EscapeText(clean);
}

void InlineWriter::Inlines(const std::vector<Inline>& content, bool inLink) {
    using K = Inline::Kind;
    for (const Inline& i : content) {
        const char* tag = nullptr;
        switch (i.kind) {
        case K::Text:
            out_ += MarkupText(i.text);
            continue;
        case K::Break:
            LineBreak();
            continue;
        case K::Picture:
            InlinePicture(i.picture);
            continue;
        case K::Link:
            Link(i, inLink);
            continue;
        case K::NoteRef:
            NoteReference(i, inLink);
            continue;
        case K::Strong:
            tag = tags_.strong;
            break;
        case K::Emphasis:
            tag = tags_.emphasis;
            break;
        case K::Strike:
            tag = tags_.strike;
            break;
        case K::Sub:
            tag = "sub";
            break;
        case K::Sup:
            tag = "sup";
            break;
        case K::Code:
            tag = "code";
            break;
        }
        // Text, breaks, pictures, links and note references have left through `continue`, so `tag`
        // is set here.
        out_ += std::string("<") + tag + ">";
        Inlines(i.children, inLink);
        out_ += std::string("</") + tag + ">";
    }
}

} // namespace ebookwriters
