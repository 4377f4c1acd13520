/*
 * Checks the routes FindRoute gives in two ways: in breadth, by asking for one for each accepted
 * pair of a readable source and a window target, and in detail, by comparing chosen pairs with
 * their exact steps. The breadth test also compares the README's matrix with the text RouteMatrix
 * builds, so the two must change together.
 */
#include "services/conversion/Routes.h"
#include "services/interfaces/FormatTable.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>

namespace {

using conversion::FindRoute;
using conversion::Step;

// Every pair the window offers has a route, and the README's matrix is the table's.
TEST(Routes, EveryPairTheWindowOffersHasARoute) {
    int pairs = 0;
    for (int s : formats::kReadableSources)
        for (int t : formats::kWindowTargets)
            if (formats::Accepts(t, s)) {
                ++pairs;
                EXPECT_TRUE(FindRoute(s, t)) << formats::Name(s) << " -> " << formats::Name(t);
            }
    // Pins how many pairs are offered, so a format added to the lists or a changed Accepts rule
    // must change this number too.
    EXPECT_EQ(pairs, 229);
    const std::string matrix = conversion::RouteMatrix();
    std::printf("%s", matrix.c_str());
    std::ifstream in(CONVERSION_README);
    const std::string readme((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
    const std::string begin = "<!-- matrix -->\n", end = "<!-- /matrix -->";
    // The opening marker's 16 characters, its line break among them, are skipped: the text
    // compared starts at b + 16 and is e - b - 16 long.
    const size_t b = readme.find(begin), e = readme.find(end);
    ASSERT_TRUE(b != std::string::npos && e != std::string::npos);
    EXPECT_EQ(readme.substr(b + begin.size(), e - b - begin.size()), matrix)
        << "services/conversion/README.md's matrix differs from the route table";
}

TEST(Routes, ChosenEngines) {
    // Steps are compared as whole lists, so their order counts: Xps to Epub runs XpsPdf first and
    // then the same two steps as Pdf to Docx.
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
        {formats::Fb2, formats::Docx, {Step::Fb2Package, Step::PlacePackage}},
        {formats::Epub, formats::Fb2, {Step::WebHtml, Step::WriteBook}},
        {formats::Pdf, formats::Txt, {Step::PdfText}},
    };
    for (const auto& row : table) {
        const auto route = FindRoute(row.source, row.target);
        // Ends the test here when there is no route, since the next line dereferences it.
        ASSERT_TRUE(route) << row.source << " " << row.target;
        EXPECT_EQ(*route, row.steps) << row.source << " -> " << row.target;
    }
    EXPECT_FALSE(FindRoute(formats::Png, formats::Docx)); // no character recognition
    EXPECT_FALSE(FindRoute(formats::Xlsx, formats::Pdf));
    EXPECT_FALSE(FindRoute(0, formats::Pdf));
}

} // namespace
