// The conversion task XML and the marks of a run.
#include "app/documents/DocumentList.h"
#include "app/documents/EscapeXml.h"
#include "platform/text/Text.h"

namespace {

void PutAttribute(std::string& out, const char* name, std::string_view value) {
    out += ' ';
    out += name;
    out += "=\"";
    // Escaping keeps a quote or ampersand in a file name from breaking the markup. The attribute
    // name is written as given, so callers pass plain literals.
    out += EscapeXml(value);
    out += '"';
}

void PutAttribute(std::string& out, const char* name, long long value) {
    PutAttribute(out, name, std::to_string(value));
}

// Narrow (UTF-8) Document element; the task is widened once when it is complete.
std::string DocumentXml(const TDocumentInfo* record) {
    std::string out = "<Document><Source";
    PutAttribute(out, "filename", record->FileName);
    PutAttribute(out, "id", static_cast<long long>(record->Id));
    PutAttribute(out, "filetype", static_cast<long long>(record->SourceFormat()));
    out += "/><Destinations><Destination";
    PutAttribute(out, "filename", record->Output.DestinationName);
    PutAttribute(out, "filetype", static_cast<long long>(record->Output.OutputFormat));
    out += '>';
    // Inserted without escaping because the options are already XML; escaping would turn their
    // elements into text.
    out += text::Utf16ToUtf8(record->Output.Options);
    out += "</Destination></Destinations></Document>";
    return out;
}

bool TakesPart(const TDocumentInfo* record, const _tagConvertionParams& request) {
    return FormatSetContains(&request.Formats, record->SourceFormat());
}

} // namespace

// Writes Output as it stands now. BuildTaskXml resets it after use, so a call afterwards gives an
// empty destination name and file type 0.
std::u16string CDocumentList::GetDocumentXml(const TDocumentInfo* record) {
    if (!record)
        return {};
    return text::Utf8ToUtf16(DocumentXml(record));
}

std::string CDocumentList::GetDestinationName(const _tagConvertionParams& request,
                                              const std::string& base, const std::string& ext) {
    // The folder is joined without a separator, so it must already end in one. With folder
    // "/out/", base "/in/a.docx" and extension ".pdf" the result is "/out/a.pdf"; with no folder
    // it is "/in/a.pdf".
    std::string name =
        request.OutputFolder.empty() ? base : request.OutputFolder + ExtractFileName(base);
    return ChangeFileExt(name, ext);
}

std::u16string CDocumentList::BuildTaskXml(_tagConvertionParams& request) {
    // Changes the caller's request, and has to come before GetDestinationName, which relies on the
    // trailing delimiter.
    request.OutputFolder = IncludeTrailingPathDelimiter(request.OutputFolder);

    std::vector<TDocumentInfo*> chosen;
    // An index that is out of range, kNoDocument included, chooses nothing and ends in the empty
    // result below.
    if (request.DocumentIndex == kAllDocuments)
        chosen = FItems;
    else if (request.DocumentIndex >= 0 && request.DocumentIndex < Count())
        chosen.push_back(Get(request.DocumentIndex));

    std::string body;
    for (TDocumentInfo* record : chosen) {
        if (record->HasState(dsError) || !TakesPart(record, request))
            continue;
        TDocumentInfo::_tagDcmOutput& out = record->Output;
        out.OutputFormat = request.TargetFormat;
        // BaseName must be filled in before this call.
        out.DestinationName = GetDestinationName(request, out.BaseName, request.OutputExt);
        out.Options = request.OptionsXml;
        body += DocumentXml(record);
        // out refers to the record's own Output, so this clears BaseName as well, and each run
        // needs it set again.
        out = TDocumentInfo::_tagDcmOutput();
    }
    // An empty text, not a root element without documents, tells the caller that no record takes
    // part.
    if (body.empty())
        return {};
    return text::Utf8ToUtf16("<Paperwick>" + body + "</Paperwick>");
}

void CDocumentList::MarkForRun(const _tagConvertionParams* request) {
    if (!request)
        return;
    // A failure of an earlier run is no longer the document's news once it runs again.
    auto mark = [](TDocumentInfo* r) {
        // ViewStateFromRecord tests errors before the queue, so a leftover dsConvertError would
        // show the document as failed instead of waiting. A dsPrepareError is kept and still wins.
        r->ClearStateBits(dsConvertError);
        r->SetStateBits(dsSelectedForRun);
    };
    if (request->DocumentIndex == kAllDocuments) {
        for (TDocumentInfo* r = First(); r; r = Next())
            if (TakesPart(r, *request))
                mark(r);
    } else if (TDocumentInfo* r = Get(request->DocumentIndex)) {
        if (TakesPart(r, *request))
            mark(r);
    }
}

void CDocumentList::ClearRunMarks() {
    // Error bits survive, so a document that failed in the run still shows its error afterwards.
    for (TDocumentInfo* r = First(); r; r = Next())
        r->ClearStateBits(dsSelectedForRun | dsConverting);
}

int CDocumentList::CountForRequest(const _tagConvertionParams* request) {
    if (!request)
        return 0;
    auto counts = [request](const TDocumentInfo* r) {
        // Of three records, one ready and accepted, one still preparing and one in a format
        // outside the request, only the first counts, so the answer is 1.
        return r->IsConvertible() && TakesPart(r, *request);
    };
    if (request->DocumentIndex == kAllDocuments) {
        int n = 0;
        for (TDocumentInfo* r = First(); r; r = Next())
            n += counts(r) ? 1 : 0;
        return n;
    }
    const TDocumentInfo* r = Get(request->DocumentIndex);
    return r && counts(r) ? 1 : 0;
}
