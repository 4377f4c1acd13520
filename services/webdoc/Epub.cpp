// EPUB: container.xml names the package document, whose spine orders the chapters.
#include "platform/text/Text.h"
#include "platform/xml/XmlDom.h"
#include "services/webdoc/HtmlAssemble.h"

#include <zip.h>

#include <map>
#include <memory>
#include <sys/stat.h>

namespace webdoc {
namespace {

// Discarding closes the archive without writing anything back; it is opened for reading only.
struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};

// Reads entries from an archive held in memory. It keeps a reference to the limits and does not
// copy the bytes, so both must outlive it.
class Archive {
public:
    Archive(std::string_view bytes, const Limits& limits) : limits_(limits) {
        zip_error_t err;
        zip_error_init(&err);
        // The 0 tells libzip not to free the buffer, which stays with the caller.
        zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
        if (src) {
            zip_.reset(zip_open_from_source(src, ZIP_RDONLY, &err));
            // An opened archive takes over the source, so it is freed by hand only when opening
            // failed.
            if (!zip_)
                zip_source_free(src);
        }
        zip_error_fini(&err);
    }
    bool ok() const { return zip_ != nullptr; }
    zip_int64_t count() const { return zip_get_num_entries(zip_.get(), 0); }

    // The entry's bytes; nullopt when missing, a link, or too large (then *status says so).
    std::optional<std::string> Read(const std::string& name, Status* status) {
        zip_int64_t index = zip_name_locate(zip_.get(), name.c_str(), 0);
        if (index < 0)
            return std::nullopt;
        zip_uint8_t os = 0;
        zip_uint32_t attr = 0;
        // Archives made on Unix keep the file mode in the upper 16 bits. The content of a symbolic
        // link is a target path and not a part of the book.
        if (zip_file_get_external_attributes(zip_.get(), index, 0, &os, &attr) == 0 &&
            os == ZIP_OPSYS_UNIX && S_ISLNK(attr >> 16)) {
            *status = Status::Unsafe;
            return std::nullopt;
        }
        zip_file_t* f = zip_fopen_index(zip_.get(), index, 0);
        if (!f)
            return std::nullopt;
        std::string out;
        char buf[65536];
        zip_int64_t n;
        // Both limits are checked after each block, so at most 64 KiB is held beyond them before
        // reading stops.
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
            out.append(buf, static_cast<size_t>(n));
            total_ += static_cast<uint64_t>(n);
            // Declared sizes may lie, so the count is of what was inflated.
            if (out.size() > limits_.maxPartBytes || total_ > limits_.maxTotalBytes) {
                zip_fclose(f);
                *status = Status::TooLarge;
                return std::nullopt;
            }
        }
        zip_fclose(f);
        // A read error drops what was read so far and leaves the status alone, so the caller sees
        // the entry as absent.
        if (n < 0)
            return std::nullopt;
        return out;
    }

private:
    const Limits& limits_;
    std::unique_ptr<zip_t, ZipCloser> zip_;
    // Inflated bytes over all reads. An entry that is read twice counts twice.
    uint64_t total_ = 0;
};

// Compares the name without its prefix, so dc:title is found as title. A null node gives an empty
// list, which lets callers pass a document root unchecked.
std::vector<MSXML2::IXMLDOMElementPtr> ChildElements(const MSXML2::IXMLDOMNodePtr& node,
                                                     std::u16string_view local) {
    std::vector<MSXML2::IXMLDOMElementPtr> out;
    if (!node)
        return out;
    for (auto& child : node->childNodes())
        if (child->nodeType() == MSXML2::NODE_ELEMENT && child->baseName() == local)
            out.emplace_back(child);
    return out;
}

MSXML2::IXMLDOMDocumentPtr LoadXml(const std::string& bytes) {
    auto doc = MSXML2::CreateDOMDocument();
    // Loading has to finish within the call, because the result is used at once.
    doc->put_async(false);
    if (!doc->loadXML(std::string_view(bytes)))
        return nullptr;
    return doc;
}

// An absent attribute and an empty one both give an empty string.
std::string Attr(const MSXML2::IXMLDOMElementPtr& e, std::string_view name) {
    auto v = e->getAttribute(name);
    return v ? text::Utf16ToUtf8(*v) : std::string();
}

// Chapter text as UTF-8, honouring an XML declaration's encoding.
std::string ChapterText(const std::string& bytes) {
    // The three bytes are the UTF-8 byte order mark; it decides the encoding and is cut off.
    if (bytes.rfind("\xEF\xBB\xBF", 0) == 0)
        return bytes.substr(3);
    if (bytes.rfind("<?xml", 0) == 0) {
        size_t end = bytes.find("?>");
        size_t enc = bytes.find("encoding", 0);
        if (end != std::string::npos && enc != std::string::npos && enc < end) {
            size_t q = bytes.find_first_of("\"'", enc);
            size_t q2 = q == std::string::npos ? q : bytes.find(bytes[q], q + 1);
            if (q2 != std::string::npos && q2 < end) {
                // For encoding="windows-1251" this is the text between the two matching quotes. An
                // encoding that cannot be decoded falls through, and the bytes are returned
                // unchanged.
                std::string cs = bytes.substr(q + 1, q2 - q - 1);
                if (!text::EqualsNoCase(cs, "utf-8"))
                    if (auto u = text::DecodeToUtf8(bytes, cs))
                        return *u;
            }
        }
    }
    return bytes;
}

// Reads one book. The spine, the sheets and the first error gather in its members, so each book
// needs a new reader.
class EpubReader {
public:
    EpubReader(Archive& zip, const Limits& limits) : zip_(zip), res_(limits), limits_(limits) {}

    Status Run(Page& page) {
        if (zip_.count() < 0 || static_cast<uint64_t>(zip_.count()) > limits_.maxParts)
            return zip_.count() < 0 ? Status::Malformed : Status::TooLarge;
        auto container = Read("META-INF/container.xml");
        if (!container)
            return Fail();
        auto cdoc = LoadXml(*container);
        if (!cdoc)
            return Status::Malformed;
        // The first rootfile with a path wins when a container names several.
        std::string opfPath;
        for (auto& rfs : ChildElements(cdoc->documentElement(), u"rootfiles"))
            for (auto& rf : ChildElements(rfs, u"rootfile"))
                if (opfPath.empty())
                    opfPath = Attr(rf, "full-path");
        if (opfPath.empty())
            return Status::Malformed;
        auto opfName = ResolveInside("", opfPath);
        if (!opfName)
            return Status::Unsafe;
        auto opf = Read(*opfName);
        if (!opf)
            return Fail();
        auto odoc = LoadXml(*opf);
        if (!odoc)
            return Status::Malformed;
        // Manifest links are relative to the package document: with OEBPS/content.opf, the href
        // text/a.xhtml becomes OEBPS/text/a.xhtml.
        const std::string opfDir = DirOf(*opfName);
        auto root = odoc->documentElement();
        std::string title, author, language;
        for (auto& meta : ChildElements(root, u"metadata")) {
            for (auto& t : ChildElements(meta, u"title"))
                if (title.empty())
                    title = text::Utf16ToUtf8(t->text());
            for (auto& c : ChildElements(meta, u"creator"))
                if (author.empty())
                    author = text::Utf16ToUtf8(c->text());
            for (auto& l : ChildElements(meta, u"language"))
                if (language.empty())
                    language = text::Utf16ToUtf8(l->text());
        }

        std::map<std::string, std::string> manifest; // id -> path in the archive
        for (auto& m : ChildElements(root, u"manifest"))
            for (auto& item : ChildElements(m, u"item")) {
                // An item that ResolveInside rejects refuses the whole book, even when the spine
                // does not use that item.
                auto path = ResolveInside(opfDir, StripFragment(Attr(item, "href")));
                if (!path)
                    return Status::Unsafe;
                manifest[Attr(item, "id")] = *path;
            }
        for (auto& s : ChildElements(root, u"spine"))
            for (auto& ref : ChildElements(s, u"itemref")) {
                // A spine entry with an unknown id is passed over; the book fails only when no
                // entry is left.
                auto it = manifest.find(Attr(ref, "idref"));
                if (it != manifest.end())
                    spine_.push_back(it->second);
            }
        if (spine_.empty())
            return Status::Malformed;
        if (spine_.size() > limits_.maxParts)
            return Status::TooLarge;
        // Must be complete before any chapter is rewritten, since a link may point to a later
        // chapter. For a file listed twice, emplace keeps the first position.
        for (size_t i = 0; i < spine_.size(); ++i)
            chapterIndex_.emplace(spine_[i], i);

        std::vector<Chapter> chapters;
        for (const std::string& path : spine_) {
            auto bytes = Read(path);
            if (!bytes) {
                if (status_ != Status::Ok)
                    return status_;
                continue; // a missing chapter leaves a gap, not a failed book
            }
            Cut cut = CutDocument(ChapterText(*bytes));
            const std::string dir = DirOf(path);
            Chapter ch;
            // MapLink may read pictures and other parts as it goes, so an error there shows up
            // only in status_, which is checked before the chapter is kept.
            ch.body = RewriteLinks(cut.body, [&](std::string_view attr, std::string_view value) {
                return MapLink(dir, attr, value);
            });
            ch.styles = Css(cut.styles, dir, 0, false);
            for (const std::string& href : cut.stylesheets)
                if (auto name = Stylesheet(dir, href, 0))
                    if (std::find(sheets_.begin(), sheets_.end(), *name) == sheets_.end())
                        sheets_.push_back(*name);
            if (status_ != Status::Ok)
                return status_;
            chapters.push_back(std::move(ch));
        }
        // A resource that did not fit only produced an empty link above. This flag turns it into a
        // failure of the book.
        if (res_.overLimit())
            return Status::TooLarge;
        if (chapters.empty())
            return Status::Malformed;
        // The page is filled only here, so any earlier return leaves the caller's object as it
        // was.
        page.html = AddBookMeta(AssemblePage(chapters, sheets_, title), author, language);
        page.resources = res_.Take();
        return Status::Ok;
    }

private:
    // Tells a part that was refused from one that is simply not there: a recorded error wins,
    // otherwise the book is malformed.
    Status Fail() const { return status_ != Status::Ok ? status_ : Status::Malformed; }

    std::optional<std::string> Read(const std::string& name) {
        Status s = Status::Ok;
        auto out = zip_.Read(name, &s);
        // Keeps the first error; later ones do not replace it.
        if (s != Status::Ok && status_ == Status::Ok)
            status_ = s;
        return out;
    }

    // A resource of the archive under its new name, read once.
    std::optional<std::string> Resource(const std::string& path) {
        if (auto known = res_.Find(path))
            return known;
        auto bytes = Read(path);
        if (!bytes)
            return std::nullopt;
        return res_.Add(path, std::move(*bytes));
    }

    std::optional<std::string> MapLink(const std::string& dir, std::string_view attr,
                                       std::string_view value) {
        // Returning nothing leaves the attribute as written, while an empty string clears it. A
        // bare fragment already points into the joined page.
        if (value.empty() || value[0] == '#')
            return std::nullopt;
        std::string fragment;
        std::string bare = StripFragment(value, &fragment);
        if (HasScheme(bare)) {
            // Nothing is fetched: remote pictures are dropped, remote links kept.
            if (attr == "href")
                return std::nullopt;
            return std::string();
        }
        auto path = ResolveInside(dir, bare);
        if (!path)
            return std::string(); // leaves the book: cut
        auto chapter = chapterIndex_.find(*path);
        // All chapters end up in one page, so the file name is dropped and text/b.xhtml#note
        // becomes #note.
        if (chapter != chapterIndex_.end())
            return fragment.empty() ? "#chapter" + std::to_string(chapter->second + 1)
                                    : "#" + fragment;
        auto name = Resource(*path);
        return name ? *name : std::string();
    }

    std::string Css(std::string_view css, const std::string& dir, int depth, bool sibling) {
        // Stored names look like res/3.png. Inside a stored sheet the first four characters are
        // cut, giving 3.png; styles placed in the page itself keep the full name.
        auto local = [sibling](const std::string& name) { return sibling ? name.substr(4) : name; };
        return RewriteCssUrls(css, [&](std::string_view ref) -> std::optional<std::string> {
            std::string bare = StripFragment(ref);
            // Unlike MapLink, this drops every reference with a scheme, since each one in a sheet
            // would be something to load.
            auto path = HasScheme(bare) ? std::nullopt : ResolveInside(dir, bare);
            if (!path)
                return std::string();
            if (ExtensionOf(*path) == "css") {
                auto name = Stylesheet(dir, ref, depth + 1);
                // Resources sit beside each other, so a sheet links another by bare name.
                return name ? local(*name) : std::string();
            }
            auto name = Resource(*path);
            return name ? local(*name) : std::string();
        });
    }

    // Style sheets are rewritten before they are stored: their links point at siblings.
    std::optional<std::string> Stylesheet(const std::string& dir, std::string_view href,
                                          int depth) {
        // Bounds a chain of sheets that import one another; each import adds one to the depth.
        if (depth > limits_.maxNesting)
            return std::nullopt;
        std::string bare = StripFragment(href);
        if (HasScheme(bare))
            return std::nullopt;
        auto path = ResolveInside(dir, bare);
        if (!path)
            return std::nullopt;
        // Also ends import loops: when a.css imports b.css and that imports a.css, the second look
        // at a.css finds its name here.
        if (auto known = res_.Find(*path))
            return known;
        auto bytes = Read(*path);
        if (!bytes)
            return std::nullopt;
        // The sheet is added empty to claim its name before its own links are followed. Fill then
        // puts in the rewritten text.
        auto name = res_.Add(*path, std::string());
        if (!name || !res_.Fill(*name, Css(*bytes, DirOf(*path), depth, true)))
            return std::nullopt;
        return name;
    }

    Archive& zip_;
    ResourceSet res_;
    const Limits& limits_;
    Status status_ = Status::Ok;
    std::vector<std::string> spine_;
    std::map<std::string, size_t> chapterIndex_;
    std::vector<std::string> sheets_;
};

} // namespace

// The archive bytes need to stay valid only during this call.
Status ParseEpub(std::string_view archive, Page& page, const Limits& limits) {
    if (archive.size() > limits.maxTotalBytes)
        return Status::TooLarge;
    Archive zip(archive, limits);
    if (!zip.ok())
        return Status::Malformed;
    // The XML layer may throw while the tree is being read; this becomes an ordinary status for
    // the caller.
    try {
        return EpubReader(zip, limits).Run(page);
    } catch (const xml::XmlError&) {
        return Status::Malformed;
    }
}

} // namespace webdoc
