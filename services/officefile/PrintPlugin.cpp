// Printing as a plug-in (EnginePlugin.h), over the class library's graphics layer and the XML
// layer: a page placed on the sheet by the print settings and drawn on the device context.
#include "services/interfaces/OfficeFile.h"
#include "services/officefile/EnginePlugin.h"
#include "services/officefile/PagePrinter.h"
#include "services/officefile/PrintSettings.h"

#include <cstring>

namespace officefile {
namespace {

HRESULT PrintPage(LONG page, LONG* deviceContext, const std::u16string& xml, PrintSource& source) {
    PrintSettings ps;
    if (FAILED(ParsePrintSettings(xml, ps, nullptr)))
        return E_INVALIDARG;
    if (page < -1)
        return KIV_E_PAGE;

    std::vector<std::pair<double, double>> sizes;
    if (const HRESULT hr = source.PageSizes(page, sizes); FAILED(hr))
        return hr;
    if (sizes.empty())
        return KIV_E_PAGE;

    // The LONG* points at storage holding the HDC (pointer-sized), see the interface.
    HDC dc = nullptr;
    if (deviceContext)
        std::memcpy(&dc, deviceContext, sizeof dc);
    PrintTarget target;
    const bool haveDevice = TargetOf(dc, target);

    if (page == -1) {
        // Before a job the context has no device yet: judge against the printer's A4 sheet.
        if (!haveDevice)
            target.widthMm = 210, target.heightMm = 297;
        if (!LeavesArea(ps, target.widthMm, target.heightMm))
            return E_INVALIDARG;
        PagePlacement place;
        for (const auto& [w, h] : sizes)
            if (!PlacePage(ps, w, h, target.widthMm, target.heightMm, place))
                return KIV_E_NOTPRINTABLE;
        return S_OK;
    }

    if (!haveDevice || !LeavesArea(ps, target.widthMm, target.heightMm))
        return E_INVALIDARG;
    PagePlacement place;
    if (!PlacePage(ps, sizes[0].first, sizes[0].second, target.widthMm, target.heightMm, place))
        return KIV_E_NOTPRINTABLE;
    const QSize px = RenderSizeFor(target, place);
    const QImage img = source.Render(page, px.width(), px.height());
    if (img.isNull())
        return KIV_E_UNSUPPORTED;
    return DrawPlaced(dc, target, place, img) ? S_OK : E_FAIL;
}

} // namespace
} // namespace officefile

OFFICEFILE_PLUGIN_INFO("print")

extern "C" __attribute__((visibility("default"))) HRESULT
OfficeFilePrintPage(LONG page, LONG* deviceContext, const std::u16string& settings,
                    officefile::PrintSource& source) {
    return officefile::PrintPage(page, deviceContext, settings, source);
}
