// Pictures of the main document part: binaries become media files with relationships,
// image elements become inline drawings when the part is written.
#include "fb2porter/Attributes.h"
#include "fb2porter/Document.h"
#include "fb2porter/ImageSize.h"
#include "fb2porter/MediaHelpers.h"
#include "platform/text/Text.h"

namespace FB2Converter {

namespace {

const char kPictureNs[] = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// Section properties for a cover page: A4 in twentieths of a point, with zero margins so the
// picture can reach the page edges. The w prefix is declared here because the string is parsed as
// a document of its own.
const char kCoverSection[] =
    "<w:sectPr xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
    "<w:pgSz w:w=\"11906\" w:h=\"16838\"/>"
    "<w:pgMar w:top=\"0\" w:right=\"0\" w:bottom=\"0\" w:left=\"0\" w:header=\"0\" w:footer=\"0\" "
    "w:gutter=\"0\"/><w:cols w:space=\"708\"/><w:docGrid w:linePitch=\"360\"/></w:sectPr>";

} // namespace

// Decodes a picture and registers its relationship, which MakeDrawing needs to find, so this has
// to run before the picture is drawn. A binary whose name fails the check is skipped and still
// counts as success.
bool Document::WriteBinary(IXMLDOMNode* binary, const std::u16string& id) {
    if (!IsSafeMediaName(id))
        return true;
    // The picture's file is written once, into the package, when a drawing places it; until
    // then its bytes wait here. A later binary of the same name replaces them.
    MediaFile& media = mediaFiles_[text::Utf16ToUtf8(id)];
    media.bytes = DecodeBase64(std::string_view(binary->textUtf8()));
    // The size is taken now because CopyMedia empties the bytes once they are written, while
    // ProbeMedia may be asked again later.
    media.size = ProbeImage(media.bytes.data(), media.bytes.size());
    // Clearing the flag makes CopyMedia write the new bytes even if an earlier binary of this name
    // was already placed.
    media.placed = false;
    documentRels_.AddImage(id);
    return true;
}

// Looks among the book's binaries first and falls back to the template's media folder for a name
// the book did not supply.
std::optional<ImageSize> Document::ProbeMedia(const std::string& file) const {
    auto it = mediaFiles_.find(file);
    if (it != mediaFiles_.end())
        return it->second.size;
    return ProbeImageFile(originFolder_ + "/word/media/" + file);
}

// Builds the wp:inline tree for one picture. The size goes in twice, as the extent that the text
// layout reserves and as the shape's own extent, and both must agree. The drawing id is likewise
// shared by wp:docPr and pic:cNvPr.
IXMLDOMElementPtr Document::MakeInline(const std::u16string& relId, int32_t cx, int32_t cy) {
    // Every picture gets its own drawing id, counted from 1.
    long drawingId = ++drawingCounter_;
    std::string scx = std::to_string(cx), scy = std::to_string(cy);
    auto el = [&](std::string_view name,
                  std::initializer_list<std::pair<const char*, std::string>> attrs) {
        IXMLDOMElementPtr e = El(name);
        for (const auto& [k, v] : attrs)
            SetAttr(e, k, std::string_view(v));
        return e;
    };
    IXMLDOMElementPtr inl =
        el("wp:inline", {{"distT", "0"}, {"distB", "0"}, {"distL", "0"}, {"distR", "0"}});
    inl->appendChild(el("wp:extent", {{"cx", scx}, {"cy", scy}}));
    IXMLDOMElementPtr docPr = el("wp:docPr", {{"id", std::to_string(drawingId)}, {"name", ""}});
    inl->appendChild(docPr);
    IXMLDOMElementPtr frame = El("wp:cNvGraphicFramePr");
    frame->appendChild(el("a:graphicFrameLocks", {{"noChangeAspect", "1"}}));
    inl->appendChild(frame);

    IXMLDOMElementPtr graphic = El("a:graphic");
    IXMLDOMElementPtr data = el("a:graphicData", {{"uri", kPictureNs}});
    IXMLDOMElementPtr pic = El("pic:pic");
    IXMLDOMElementPtr nv = El("pic:nvPicPr");
    nv->appendChild(el("pic:cNvPr", {{"id", std::to_string(drawingId)}, {"name", ""}}));
    nv->appendChild(El("pic:cNvPicPr"));
    pic->appendChild(nv);
    IXMLDOMElementPtr fill = El("pic:blipFill");
    IXMLDOMElementPtr blip = El("a:blip");
    // The picture is tied to its media file through the relationship Id alone; no file name
    // appears in the drawing.
    SetAttr(blip, "r:embed", relId);
    fill->appendChild(blip);
    // A stretch with an empty fillRect makes the picture fill the whole shape.
    IXMLDOMElementPtr stretch = El("a:stretch");
    stretch->appendChild(El("a:fillRect"));
    fill->appendChild(stretch);
    pic->appendChild(fill);
    IXMLDOMElementPtr spPr = el("pic:spPr", {{"bwMode", "auto"}});
    IXMLDOMElementPtr xfrm = El("a:xfrm");
    xfrm->appendChild(el("a:off", {{"x", "0"}, {"y", "0"}}));
    xfrm->appendChild(el("a:ext", {{"cx", scx}, {"cy", scy}}));
    spPr->appendChild(xfrm);
    IXMLDOMElementPtr geom = el("a:prstGeom", {{"prst", "rect"}});
    geom->appendChild(El("a:avLst"));
    spPr->appendChild(geom);
    pic->appendChild(spPr);
    data->appendChild(pic);
    graphic->appendChild(data);
    inl->appendChild(graphic);
    return inl;
}

// Returns a bare run for a picture inside text, or a centred paragraph around that run when block
// is set. Null means that the picture cannot be shown: no href, a refused name, no relationship,
// or no usable size. The media file itself is not written here; that is the job of CopyMedia.
IXMLDOMElementPtr Document::MakeDrawing(const std::u16string& href, IXMLDOMNode* image,
                                        bool block) {
    IXMLDOMElementPtr imageEl = IXMLDOMNodePtr(image);
    auto marker = imageEl ? imageEl->getAttribute(std::string_view("RuvCover")) : std::nullopt;
    bool cover = marker && *marker == u"true";
    // This test must come before substr(1), which throws on an empty string.
    if (href.empty())
        return nullptr;
    // Drops the leading character of the reference, so #cover.jpg becomes cover.jpg.
    std::u16string name = href.substr(1);
    if (!IsSafeMediaName(name))
        return nullptr;
    std::u16string relId = documentRels_.FindIdByTarget(name);
    if (relId.empty())
        return nullptr;
    auto size = ProbeMedia(text::Utf16ToUtf8(name));
    if (!size || size->width == 0 || size->height == 0)
        return nullptr;
    // A cover ignores the picture's own size and takes fixed proportions near those of the cover
    // page: 791 / 1123 is about 0.704, and 11906 / 16838 about 0.707.
    Extent ext = cover ? ImageExtent(791, 1123) : ImageExtent(size->width, size->height);

    IXMLDOMElementPtr run = El("w:r");
    IXMLDOMElementPtr drawing = El("w:drawing");
    drawing->appendChild(MakeInline(relId, ext.cx, ext.cy));
    run->appendChild(drawing);
    if (!block)
        return run;

    IXMLDOMElementPtr p = El("w:p");
    IXMLDOMElementPtr pPr = El("w:pPr");
    IXMLDOMElementPtr jc = El("w:jc");
    SetAttr(jc, "w:val", "center");
    pPr->appendChild(jc);
    // Section properties inside a paragraph end the section at that paragraph, so the zero margins
    // do not spread to the text after the cover.
    if (cover) {
        IXMLDOMDocumentPtr sect = NewDocument();
        if (sect->loadXML(std::string_view(kCoverSection)))
            pPr->appendChild(sect->documentElement());
    }
    p->appendChild(pPr);
    p->appendChild(run);
    return p;
}

// Brings a picture into the package and notes its content type. A binary of the book is written on
// first use and skipped afterwards; a name unknown to mediaFiles_ is copied from the template on
// each call. False means that the file could not be stored.
bool Document::CopyMedia(const std::u16string& name, PackageOutput& out) {
    std::string file = text::Utf16ToUtf8(name);
    std::string part = "/word/media/" + file;
    auto media = mediaFiles_.find(file);
    if (media == mediaFiles_.end() || !media->second.placed) {
        if (media != mediaFiles_.end()) {
            std::vector<uint8_t>& bytes = media->second.bytes;
            // On failure the bytes and the unset flag stay as they are, so a later use of the
            // picture tries again.
            if (!out.PutMedia(part, bytes))
                return false;
            media->second.placed = true;
            std::vector<uint8_t>().swap(bytes); // written: the package has them now
        } else if (!out.CopyPart(part, originFolder_ + part)) {
            return false;
        }
    }
    // A picture used many times gets one content type entry, because insert reports true for the
    // first use of a name only.
    if (placedNames_.insert(name).second) {
        auto size = ProbeMedia(file);
        placedMedia_.emplace_back(MediaUriName(name),
                                  size ? ImageContentType(size->kind) : "application/octet-stream");
    }
    return true;
}

void Document::ReplaceInlineImages(IXMLDOMNode* node, PackageOutput& out) {
    // Most paragraphs hold no picture: ask before wrapping each of their runs.
    if (!node->hasChildElement("image"))
        return;
    for (const IXMLDOMNodePtr& child : Nodes(node->childNodes())) {
        if (!IsBookImage(child))
            continue;
        std::u16string href = GetAttributeByLocalName(child, u"href");
        IXMLDOMElementPtr run = MakeDrawing(href, child, false);
        // MakeDrawing returns null for an empty href, so substr(1) is reached with at least one
        // character. The file is stored before the run goes in, and an image that fails either
        // step is removed from the paragraph.
        if (run && CopyMedia(href.substr(1), out))
            node->replaceChild(run, child);
        else
            node->removeChild(child);
    }
}

} // namespace FB2Converter
