/*
 * Works out, for a source and a target format code, the list of steps that leads from one to the
 * other. FindRoute groups the source code into a family, takes the steps that bring the family
 * into a form the office engine reads or into a flowing page, and appends the steps that finish
 * the target. The order of its tests matters, as special pairs are answered before the general
 * rules that would also match them. Nothing here runs a step or keeps state; RouteMatrix prints
 * the same answers as a table.
 */
#include "services/conversion/Routes.h"

#include "services/interfaces/FormatTable.h"

#include <algorithm>

namespace conversion {

namespace {

using namespace formats;

// Sources routed alike, but for DOCX to EPUB, which FindRoute picks out by its code.
enum class Family { Office, Html, Web, Fb2, Slides, Pdf, Xps, Djvu, Tiff, Picture, None };

Family FamilyOf(int code) {
    switch (code) {
    case Docx:
    case Doc:
    case Odt:
    case Rtf:
    case Txt:
        return Family::Office;
    case Html:
        return Family::Html;
    case Mht:
    case Epub:
    case Mobi:
        return Family::Web;
    case Fb2:
        return Family::Fb2;
    case Pptx:
    case Ppt:
    case Odp:
        return Family::Slides;
    case Pdf:
        return Family::Pdf;
    case Xps:
        return Family::Xps;
    case Djvu:
        return Family::Djvu;
    case Tiff:
        return Family::Tiff;
    case Jpeg:
    case Gif:
    case Png:
    case Image:
        return Family::Picture;
    default:
        return Family::None;
    }
}

bool IsPictureTarget(int t) {
    return t == Image || t == Jpeg || t == Tiff || t == Gif || t == Png;
}
// EPUB counts as an office target because the engine exports it too; text is missing here because
// FindRoute settles it earlier.
bool IsOfficeTarget(int t) {
    return t == Docx || t == Doc || t == Odt || t == Rtf || t == Epub;
}
bool IsBookTarget(int t) {
    return t == Mht || t == Fb2 || t == Mobi;
}

// Steps that turn the source into something the office engine reads.
std::optional<Route> OfficeInput(Family f) {
    switch (f) {
    case Family::Office:
        return Route{Step::CopySource};
    case Family::Html:
        return Route{Step::LocalHtml};
    case Family::Web:
        return Route{Step::WebHtml};
    case Family::Fb2:
        return Route{Step::Fb2Package};
    default:
        return std::nullopt;
    }
}

// Steps that turn a page-based source into a flowing page.
std::optional<Route> PageInput(Family f) {
    switch (f) {
    case Family::Pdf:
        return Route{Step::PdfPage};
    case Family::Xps:
        return Route{Step::XpsPdf, Step::PdfPage};
    case Family::Djvu:
        return Route{Step::DjvuPage};
    case Family::Tiff:
        return Route{Step::PicturePage};
    // FindRoute takes only the front step for PDF and picture targets, so the step that makes the
    // PDF has to stay first here and for XPS.
    case Family::Slides:
        return Route{Step::OfficePdf, Step::SlidesPage};
    default:
        return std::nullopt;
    }
}

Route Then(Route r, std::initializer_list<Step> more) {
    r.insert(r.end(), more);
    return r;
}

} // namespace

std::optional<Route> FindRoute(int source, int target) {
    const Family f = FamilyOf(source);
    if (f == Family::None)
        return std::nullopt;
    if (target == ExtractImages)
        return std::nullopt; // image extraction is its own task, not a route
    // At most one of the two holds steps, as no family appears in both; the Picture family gets
    // neither.
    const auto office = OfficeInput(f);
    const auto page = PageInput(f);

    // PDF and pictures.
    if (target == Pdf || IsPictureTarget(target)) {
        // Office-readable sources, PDF, XPS and slides meet in a PDF, so DOCX to PNG runs
        // CopySource, OfficePdf, PdfPictures.
        const Step finish = target == Pdf ? Step::PdfOut : Step::PdfPictures;
        if (office)
            return Then(*office, {Step::OfficePdf, finish});
        switch (f) {
        case Family::Pdf:
            return Route{finish};
        case Family::Xps:
        case Family::Slides:
            // The front step already yields the PDF; the page step behind it is left out, so XPS
            // to PDF is XpsPdf, PdfOut.
            return Route{page->front(), finish};
        case Family::Djvu:
            return Route{Step::DjvuTiff, target == Pdf ? Step::PicturesPdf : Step::PictureFiles};
        case Family::Tiff:
        case Family::Picture:
            return Route{target == Pdf ? Step::PicturesPdf : Step::PictureFiles};
        default:
            return std::nullopt;
        }
    }
    // Slides become PDF, pictures and e-books, not word-processing documents or text.
    if (f == Family::Slides && target != Epub && target != Fb2 && target != Mobi)
        return std::nullopt;
    if (target == Txt) {
        if (office)
            return Then(*office, {Step::OfficeExport});
        if (f == Family::Pdf)
            return Route{Step::PdfText};
        if (f == Family::Xps)
            return Route{Step::XpsPdf, Step::PdfText};
        if (f == Family::Djvu)
            return Route{Step::DjvuText};
        return std::nullopt; // pictures have no text without recognition
    }
    // Single pictures reach only PDF and picture targets. Past this line either office or page
    // holds a route, which the dereferences of page below rely on.
    if (f == Family::Picture)
        return std::nullopt;
    // fb2porter's package already is the target: re-saving it would only wait on the engine.
    if (f == Family::Fb2 && target == Docx)
        return Route{Step::Fb2Package, Step::PlacePackage};
    // pandoc keeps a word-processing document's text, pictures, notes and tables in its book
    // in a tenth of the engine's time. (Its FictionBook reader fails on books with notes.)
    if (source == Docx && target == Epub)
        return Route{Step::PandocEpub};
    // Whatever has no office input is exported from its flowing page: TIFF to DOCX runs
    // PicturePage, OfficeExport.
    if (IsOfficeTarget(target))
        return Then(office ? *office : *page, {Step::OfficeExport});
    if (target == Html) {
        // These sources are a page already after their first step, so the engine's OfficeHtml step
        // is left out.
        if (f == Family::Html || f == Family::Web)
            return Then(*office, {Step::PlacePage});
        if (office)
            return Then(*office, {Step::OfficeHtml, Step::PlacePage});
        return Then(*page, {Step::PlacePage});
    }
    if (IsBookTarget(target)) {
        if (f == Family::Html || f == Family::Web)
            return Then(*office, {Step::WriteBook});
        if (office)
            return Then(*office, {Step::OfficeHtml, Step::WriteBook});
        return Then(*page, {Step::WriteBook});
    }
    return std::nullopt;
}

// With no default case, a compiler can warn when a new step has no name; the question mark is only
// for values outside the enumeration.
std::string_view StepName(Step step) {
    switch (step) {
    case Step::CopySource:
        return "copy";
    case Step::Fb2Package:
        return "fb2porter";
    case Step::LocalHtml:
        return "html-page";
    case Step::WebHtml:
        return "webdoc";
    case Step::OfficePdf:
        return "office>pdf";
    case Step::OfficeHtml:
        return "office>html";
    case Step::XpsPdf:
        return "gxps>pdf";
    case Step::PdfPage:
        return "pdf>page";
    case Step::SlidesPage:
        return "slides>page";
    case Step::DjvuPage:
        return "djvu>page";
    case Step::DjvuTiff:
        return "djvu>tiff";
    case Step::PicturePage:
        return "tiff>page";
    case Step::OfficeExport:
        return "office";
    case Step::PlacePage:
        return "place";
    case Step::PlacePackage:
        return "package";
    case Step::PandocEpub:
        return "pandoc";
    case Step::WriteBook:
        return "writer";
    case Step::PdfOut:
        return "pdf";
    case Step::PdfPictures:
        return "render";
    case Step::PdfText:
        return "pdftext";
    case Step::DjvuText:
        return "djvutext";
    case Step::PicturesPdf:
        return "pics>pdf";
    case Step::PictureFiles:
        return "pictures";
    }
    return "?";
}

std::string RouteMatrix() {
    // The rule row grows with the header, one column for the source and one for each target, as
    // Markdown needs the two to match.
    std::string out = "| source |", rule = "|---|";
    for (int t : kWindowTargets) {
        out += " " + std::string(Name(t)) + " |";
        rule += "---|";
    }
    out += "\n" + rule + "\n";
    for (int s : kReadableSources) {
        out += "| " + std::string(Name(s)) + " |";
        for (int t : kWindowTargets) {
            std::string cell;
            // A route alone is not enough: Accepts must also allow the pair, otherwise the cell
            // shows a dash. The steps of DOCX to HTML would read "copy office>html place".
            if (auto route = FindRoute(s, t); route && Accepts(t, s))
                for (Step step : *route)
                    cell += (cell.empty() ? "" : " ") + std::string(StepName(step));
            out += " " + (cell.empty() ? std::string("-") : cell) + " |";
        }
        out += "\n";
    }
    return out;
}

} // namespace conversion
