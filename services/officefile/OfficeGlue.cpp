// The LibreOffice glue as a plug-in (EnginePlugin.h): OfficeConverter.h's functions, handed to
// the module in one table.
#include "services/officefile/EnginePlugin.h"
#include "services/officefile/OfficeConverter.h"

OFFICEFILE_PLUGIN_INFO("office")

extern "C" __attribute__((visibility("default"))) const officefile::OfficeGlue*
OfficeFileOfficeGlue() {
    static const officefile::OfficeGlue glue{
        officefile::FindOfficeProgram,      officefile::ConvertToPdf,
        officefile::ConvertBookToDocx,      officefile::IsWebDocument,
        officefile::WebDocumentToHtml,      officefile::CheckWebDocument,
        officefile::BookConverterAvailable,
    };
    return &glue;
}
