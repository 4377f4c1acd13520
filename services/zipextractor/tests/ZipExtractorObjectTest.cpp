/*
 * Drives the COM object the way a scripting client would, by member name or dispatch id with
 * variant arguments. One test runs real extractions and reads the HRESULT out of the result
 * variant; the other makes calls that are turned away before any extraction starts.
 */
#include "services/zipextractor/ZipExtractorObject.h"

#include "platform/com/Variant.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ZipExtractorObjectTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zipobj_" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "out");
        // Creates the object directly, without a class factory or registration, so these tests
        // need no registry store.
        zip = com::MakeObject<CZipExtractor>();
        ASSERT_TRUE(zip);
    }
    void TearDown() override { fs::remove_all(root); }

    fs::path root;
    com::ComPtr<CZipExtractor> zip;
};

TEST_F(ZipExtractorObjectTest, ExtractIsCallableByName) {
    static const char kData[] = "hello";
    int err = 0;
    zip_t* za = zip_open((root / "a.zip").c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    ASSERT_NE(za, nullptr);
    // The size leaves out the literal's closing NUL, which gives the five bytes checked later. The
    // source points at the array instead of copying it, so the data must last until zip_close.
    zip_source_t* src = zip_source_buffer(za, kData, sizeof kData - 1, 0);
    ASSERT_GE(zip_file_add(za, "dir/a.txt", src, ZIP_FL_ENC_UTF_8), 0);
    ASSERT_EQ(zip_close(za), 0);

    // The member is found by name without regard to case.
    auto extract = [&](std::u16string_view name, const fs::path& archive, com::Variant& result) {
        return com::InvokeByName(zip.Get(), name, DISPATCH_METHOD,
                                 {com::Variant(archive.string()),
                                  com::Variant((root / "out").string()), com::Variant(0L),
                                  com::Variant(0L)},
                                 &result);
    };
    com::Variant result;
    // The outer code says the call was delivered, while the extraction's own outcome is in the
    // variant as a VT_I4.
    ASSERT_EQ(extract(u"extract", root / "a.zip", result), S_OK);
    EXPECT_EQ(result.vt, VT_I4);
    EXPECT_EQ(result.lVal, S_OK);
    EXPECT_EQ(fs::file_size(root / "out/dir/a.txt"), 5u);

    // A failed extraction is the call's result, not a failed Invoke.
    ASSERT_EQ(extract(u"Extract", root / "missing.zip", result), S_OK);
    EXPECT_TRUE(FAILED(result.lVal));
}

TEST_F(ZipExtractorObjectTest, BadCallsAreRefused) {
    DISPID id = 0;
    EXPECT_EQ(com::GetDispatchId(zip.Get(), u"Unpack", &id), DISP_E_UNKNOWNNAME);
    // One argument instead of four fails on the count before any of them is converted.
    EXPECT_EQ(
        com::InvokeDispatch(zip.Get(), DISPID_ZipExtract, DISPATCH_METHOD, {com::Variant("a.zip")}),
        DISP_E_BADPARAMCOUNT);
    // Starts at a value no argument index here can have, so the later check proves it was set.
    UINT argErr = 99;
    EXPECT_EQ(com::InvokeDispatch(zip.Get(), DISPID_ZipExtract, DISPATCH_METHOD,
                                  {com::Variant("a.zip"), com::Variant("out"),
                                   com::Variant("not a number"), com::Variant(0L)},
                                  nullptr, nullptr, &argErr),
              DISP_E_TYPEMISMATCH);
    // Dispatch arguments are stored in reverse, so the third of four, index 2 in call order, is at
    // 4 - 1 - 2 = 1.
    EXPECT_EQ(argErr, 1u); // the third argument, counted from the last
    // The id is checked before the argument count, so the empty list does not turn this into a
    // count error.
    EXPECT_EQ(com::InvokeDispatch(zip.Get(), 7, DISPATCH_METHOD, {}), DISP_E_MEMBERNOTFOUND);
}

} // namespace
