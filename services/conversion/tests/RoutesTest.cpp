#include "services/conversion/Routes.h"
#include "services/interfaces/FormatTable.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using conversion::FindRoute;
using conversion::Step;

// Every pair the window offers has a route; the table is printed as the README's matrix.
TEST(Routes, EveryPairTheWindowOffersHasARoute) {
    int pairs = 0;
    std::string matrix = "| source |";
    for (int t : formats::kWindowTargets)
        matrix += " " + std::string(formats::Name(t)) + " |";
    matrix += "\n";
    for (int s : conversion::RoutableSources()) {
        matrix += "| " + std::string(formats::Name(s)) + " |";
        for (int t : formats::kWindowTargets) {
            const auto route = FindRoute(s, t);
            if (formats::Accepts(t, s)) {
                ++pairs;
                EXPECT_TRUE(route) << formats::Name(s) << " -> " << formats::Name(t);
            }
            std::string cell;
            if (route && formats::Accepts(t, s))
                for (Step step : *route)
                    cell += (cell.empty() ? "" : " ") + std::string(conversion::StepName(step));
            matrix += " " + (cell.empty() ? std::string("-") : cell) + " |";
        }
        matrix += "\n";
    }
    EXPECT_EQ(pairs, 229);
    std::printf("%s", matrix.c_str());
}

TEST(Routes, ChosenEngines) {
    const struct {
        int source, target;
        std::vector<Step> steps;
    } table[] = {
        {formats::Docx, formats::Pdf, {Step::CopySource, Step::OfficePdf, Step::PdfOut}},
        {formats::Pdf, formats::Docx, {Step::PdfPage, Step::OfficeExport}},
        {formats::Xps, formats::Epub, {Step::XpsPdf, Step::PdfPage, Step::OfficeExport}},
        {formats::Djvu, formats::Txt, {Step::DjvuText}},
        {formats::Djvu, formats::Png, {Step::DjvuTiff, Step::PictureFiles}},
        {formats::Tiff, formats::Html, {Step::PicturePage, Step::PlacePage}},
        {formats::Pptx, formats::Mobi, {Step::OfficePdf, Step::SlidesPage, Step::WriteBook}},
        {formats::Html, formats::Html, {Step::LocalHtml, Step::PlacePage}},
        {formats::Fb2, formats::Mht, {Step::Fb2Package, Step::OfficeHtml, Step::WriteBook}},
        {formats::Epub, formats::Fb2, {Step::WebHtml, Step::WriteBook}},
        {formats::Pdf, formats::Txt, {Step::PdfText}},
    };
    for (const auto& row : table) {
        const auto route = FindRoute(row.source, row.target);
        ASSERT_TRUE(route) << row.source << " " << row.target;
        EXPECT_EQ(*route, row.steps) << row.source << " -> " << row.target;
    }
    EXPECT_FALSE(FindRoute(formats::Png, formats::Docx)); // no character recognition
    EXPECT_FALSE(FindRoute(formats::Xlsx, formats::Pdf));
    EXPECT_FALSE(FindRoute(0, formats::Pdf));
}

} // namespace
