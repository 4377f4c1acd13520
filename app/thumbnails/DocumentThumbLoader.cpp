/*
 * Makes thumbnails by having the office-file service parse a document and draw its first page into
 * a video frame, which is then turned into a bitmap. UseDocumentThumbnails binds two handlers to a
 * collection: one tells by extension which files have a thumbnail, the other calls
 * LoadDocumentFirstPage. That call blocks its thread, pumping messages, until a page is there, the
 * parse ends or the time runs out.
 */
#include "app/thumbnails/DocumentThumbLoader.h"

#include <algorithm>
#include <memory>

#include "app/preparation/OfficeServices.h"
#include "components/MediaUtils.h"
#include "platform/com/ComPtr.h"
#include "platform/text/Text.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Threads.h"

namespace AppThumbnails {

namespace {

std::string LowerExtension(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.rfind('.');
    // A dot before the last slash belongs to a folder: "/a.b/file" has no extension, while
    // "/a/Book.PDF" gives "pdf".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return std::string();
    std::string ext = path.substr(dot + 1);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

} // namespace

Gdiplus::Bitmap* LoadDocumentFirstPage(const std::string& Path, const std::string& TempFolder,
                                       int MaxWidth, int MaxHeight, int TimeoutMs) {
    AppServices::KivOfficeFile file;
    if (FAILED(file.Create(TempFolder)) || FAILED(file.OpenFile(Path)) || FAILED(file.StartParse()))
        return nullptr;
    IKivOfficeFile* raw = file.Get();
    // The parse runs in the background; its reports reach this thread's apartment.
    const DWORD start = GetTickCount();
    LONG pages = 0;
    while (SUCCEEDED(raw->GetPageCount(&pages)) && pages < 1) {
        VARIANT_BOOL complete = VARIANT_FALSE;
        // A finished parse without pages ends the wait early. The unsigned subtraction stays right
        // when the tick counter wraps round to 0.
        if (FAILED(raw->get_IsParseFileComplete(&complete)) || complete != VARIANT_FALSE ||
            GetTickCount() - start > static_cast<DWORD>(TimeoutMs))
            break;
        // Pumping lets the parse reports in while this thread waits; the sleep keeps the loop from
        // taking a whole processor.
        Application->ProcessMessages();
        Sleep(5);
    }
    Gdiplus::Bitmap* result = nullptr;
    double w = 0, h = 0;
    if (pages >= 1 && SUCCEEDED(raw->GetPageSize(0, &w, &h)) && w > 0 && h > 0) {
        // The smaller ratio makes both sides fit: an 800 by 1000 page in 400 by 400 gets 0.4 and
        // becomes 320 by 400. Small pages are enlarged, and a very thin one keeps at least one
        // pixel.
        const double scale = std::min(MaxWidth / w, MaxHeight / h);
        const long pw = std::max(1L, static_cast<long>(w * scale));
        const long ph = std::max(1L, static_cast<long>(h * scale));
        com::ComPtr<IUnknown> frame;
        TBitmap* made = nullptr;
        if (Mediautils::CreateVideoData(pw, ph, 1, 1, &frame) &&
            SUCCEEDED(raw->DrawPage(0, frame.Get())) &&
            Mediautils::VideoDataToBitmap(frame.Get(), &made)) {
            // The intermediate bitmap is deleted here; the new Gdiplus bitmap goes to the caller.
            std::unique_ptr<TBitmap> picture(made);
            result = new Gdiplus::Bitmap(static_cast<const TGraphic*>(picture.get()));
        }
    }
    raw->StopParse();
    raw->CloseFile();
    return result;
}

void UseDocumentThumbnails(UcpFileCollection* Collection,
                           const std::vector<std::string>& DocumentExtensions,
                           const std::string& TempFolder) {
    if (!Collection)
        return;
    const std::vector<std::string> pictures = UcpParseExtensionList(Collection->GetHasThumbFiles());
    // The handlers outlive this call, so they hold their own copies of the lists and the folder.
    // DocumentExtensions is compared with a lower-case extension without its dot, so entries must
    // look like "pdf".
    Collection->OnGetHasThumb = [pictures, DocumentExtensions](TObject*, const std::string& name,
                                                               bool& has) {
        const std::string ext = LowerExtension(name);
        has = !ext.empty() && (UcpExtensionListAccepts(pictures, name) ||
                               std::find(DocumentExtensions.begin(), DocumentExtensions.end(),
                                         ext) != DocumentExtensions.end());
    };
    // The picture loader goes first; this one takes what it could not read.
    Collection->AllowDefaultThumbLoading = true;
    Collection->OnLoadThumb = [TempFolder](TObject*, const std::string& fileName,
                                           Gdiplus::Bitmap*& image, bool&) {
        // A failed load leaves image null. With the default timeout one file can hold the loading
        // thread for about 20 seconds.
        image = LoadDocumentFirstPage(fileName, TempFolder, 400, 400);
    };
}

} // namespace AppThumbnails
