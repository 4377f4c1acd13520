/*
 * Exercises the document list, its records and the owning vector, mostly on real files in a
 * temporary folder. The fixture's Doc helper adds a file and then sets its format and state bits,
 * which is what the counting and marking tests select by. Lifetime tests take extra references to
 * show that a record outlives its place in the list. The last tests need no files: they pin the
 * numeric tables for icons and view states, and count deletions to show when items are freed.
 */
#include "app/documents/DocumentList.h"
#include "app/documents/tests/TestFiles.h"

#include <gtest/gtest.h>

#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

class DocumentListTest : public ::testing::Test {
protected:
    TempFolder dir;
    CDocumentList list;

    // An added record of the given format with extra state bits.
    TDocumentInfo* Doc(const std::string& name, SHORT code, WORD state = dsParsed) {
        // The file has to exist on disk, because Add answers null for a missing path.
        TDocumentInfo* r = list.Add(dir.File(name));
        EXPECT_NE(r, nullptr);
        r->SetSourceFormat(code);
        // The bits are added to dsAdded, which Add has already set, so a default record ends as
        // dsAdded | dsParsed.
        r->SetStateBits(state);
        return r;
    }
};

TEST_F(DocumentListTest, IdsCountFromOneAndAreNeverReused) {
    TDocumentInfo* a = list.Add(dir.File("a.pdf", 1234));
    TDocumentInfo* b = list.Add(dir.File("b.pdf"));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->Id, 1u);
    EXPECT_EQ(b->Id, 2u);
    EXPECT_EQ(a->State(), dsAdded);
    EXPECT_EQ(a->FileSize(), 1234u);
    EXPECT_EQ(a->GetDisplayName(), "a.pdf");

    // Removes b, the holder of id 2. The next record still gets 3, although only one is left in
    // the list, so ids do not follow the count.
    list.Delete(1);
    EXPECT_EQ(list.Add(dir.File("c.pdf"))->Id, 3u);

    // A missing path gives nothing and uses no id.
    EXPECT_EQ(list.Add(dir.Path() + "/missing.pdf"), nullptr);
    EXPECT_EQ(list.Add(""), nullptr);
    EXPECT_EQ(list.LastId(), 3u);
    EXPECT_EQ(list.Add(dir.File("d.pdf"))->Id, 4u);
    // The list now holds ids 1, 3 and 4, so id 4 sits at index 2: an id is not an index.
    EXPECT_EQ(list.FindById(4), list.Get(2));
    EXPECT_EQ(list.FindById(2), nullptr);
}

TEST_F(DocumentListTest, FolderAndPlaceholder) {
    TDocumentInfo* folder = list.Add(dir.Folder("sub"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(folder->State(), dsAdded);
    EXPECT_EQ(folder->GetDisplayName(), "sub");

    // "empty" names a placeholder only while no such file exists.
    TDocumentInfo* placeholder = list.Add("empty");
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->Id, 2u);
    EXPECT_EQ(placeholder->State(), 0);
    EXPECT_EQ(placeholder->FileName, "");
    // The placeholder name is matched with its case; "Empty" is just a missing file and adds
    // nothing.
    EXPECT_EQ(list.Add("Empty"), nullptr);
    EXPECT_EQ(list.Count(), 2);
}

TEST_F(DocumentListTest, AttributesGiveLocalTimes) {
    std::string path = dir.File("t.txt", 70000);
    // 2021-03-04 05:06:07 local time.
    struct tm when = {};
    // struct tm counts years from 1900 and months from 0, so 121 and 2 mean March 2021.
    when.tm_year = 121;
    when.tm_mon = 2;
    when.tm_mday = 4;
    when.tm_hour = 5;
    when.tm_min = 6;
    when.tm_sec = 7;
    // A negative value lets mktime work out whether daylight saving time applies.
    when.tm_isdst = -1;
    time_t t = mktime(&when);
    // utimensat takes the access time first and the modification time second, so only the write
    // time carries the half second.
    struct timespec times[2] = {{t, 0}, {t, 500000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);

    TDocumentInfo* r = list.Add(path);
    ASSERT_NE(r, nullptr);
    // The tolerance of 1e-8 day is a little under one millisecond (0.864 ms).
    EXPECT_NEAR(r->LastWriteTime, EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 500), 1e-8);
    EXPECT_NEAR(r->LastAccessTime, EncodeDate(2021, 3, 4) + EncodeTime(5, 6, 7, 0), 1e-8);
    // utimensat cannot set a creation time, so only a lower bound is checked.
    EXPECT_GT(r->CreationTime, EncodeDate(2020, 1, 1));
    EXPECT_EQ(r->FileSizeLow, 70000u);
    EXPECT_EQ(r->FileSizeHigh, 0u);
}

TEST_F(DocumentListTest, AttributeBits) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    ASSERT_TRUE(win::GetFileAttributeData(dir.Folder("sub"), data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_DIRECTORY);
    std::string file = dir.File("ro.txt", 5);
    ASSERT_TRUE(win::GetFileAttributeData(file, data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE);
    // Mode 0444 takes away write permission, which adds the read-only bit and keeps the archive
    // bit.
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    ASSERT_TRUE(win::GetFileAttributeData(file, data));
    EXPECT_EQ(data.dwFileAttributes, FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(win::GetFileAttributeData(dir.Path() + "/none", data));
    EXPECT_FALSE(win::GetFileAttributeData("", data));
}

TEST_F(DocumentListTest, IndexOfFileIsExact) {
    std::string a = dir.File("Report.pdf");
    list.Add(dir.File("x.pdf"));
    list.Add(a);
    EXPECT_EQ(list.IndexOfFile(a), 1);
    EXPECT_EQ(list.IndexOfFile(dir.Path() + "/report.pdf"), -1);
    EXPECT_EQ(list.IndexOfFile(dir.Path() + "/"), -1);
    EXPECT_EQ(list.IndexOfFile(""), -1);
    // The placeholder's empty path is never found.
    list.Add("empty");
    EXPECT_EQ(list.IndexOfFile(""), -1);
}

TEST_F(DocumentListTest, DeleteOnlyGivesBackTheListsReference) {
    TDocumentInfo* r = Doc("a.pdf", fcPDF);
    // AddRef answers the number of references beyond the list's own, so the first call gives 1.
    EXPECT_EQ(r->AddRef(), 1); // a worker thread
    EXPECT_EQ(r->AddRef(), 2); // and another
    list.Delete(list.Count()); // out of range: nothing
    list.Delete(-1);
    EXPECT_EQ(list.Count(), 1);
    list.Delete(0);
    EXPECT_EQ(list.Count(), 0);
    // Still alive for the threads (ASan reports a use after free otherwise).
    r->SetStateBits(dsCancelled);
    // Three holders became two when the list let go. This release leaves one holder, which counts
    // as 0 extra references, so the record is still alive and can be read on the next line.
    EXPECT_EQ(r->Release(), 0);
    EXPECT_TRUE(r->HasState(dsCancelled));
    // The answer is 0 again although the record is now gone, so a caller cannot tell from 0
    // whether it was deleted and must not touch the pointer after its own release.
    EXPECT_EQ(r->Release(), 0); // the last one deletes (ASan reports a leak otherwise)
}

TEST_F(DocumentListTest, ListDestructorReleasesRemainingRecords) {
    auto* other = new CDocumentList;
    TDocumentInfo* kept = other->Add(dir.File("a.pdf"));
    other->Add(dir.File("b.pdf"));
    kept->AddRef();
    delete other;
    // Readable only because of the AddRef above; b.pdf had no extra reference and went with the
    // list.
    EXPECT_EQ(kept->GetDisplayName(), "a.pdf");
    kept->Release();
}

TEST_F(DocumentListTest, CountsSkipRecordsNotReadyOrInError) {
    // The first two records qualify. Each of the others breaks one condition for a PDF count:
    // still preparing, in error, not parsed, another format, or never added.
    Doc("ready.pdf", fcPDF);
    Doc("images.pdf", fcPDF)->SetImageCount(3);
    Doc("preparing.pdf", fcPDF, dsParsed | dsPreparing);
    Doc("error.pdf", fcPDF, dsParsed | dsError | dsPrepareError);
    Doc("unparsed.pdf", fcPDF, 0);
    Doc("other.doc", fcDOC);
    list.Add("empty")->SetSourceFormat(fcPDF); // not added

    TFormatSet pdf = MakeFormatSet({fcPDF});
    EXPECT_EQ(list.CountConvertible(&pdf), 2);
    EXPECT_EQ(list.CountWithImages(&pdf), 1);
    TFormatSet both = MakeFormatSet({fcPDF, fcDOC});
    // Adding fcDOC to the set brings in other.doc, hence 3.
    EXPECT_EQ(list.CountConvertible(&both), 3);
    EXPECT_EQ(list.CountConvertible(nullptr), 0);
    EXPECT_EQ(list.CountWithImages(nullptr), 0);
}

TEST_F(DocumentListTest, MarkByFormatsAndClearConvertState) {
    TDocumentInfo* pdf = Doc("a.pdf", fcPDF, dsParsed | dsShown);
    TDocumentInfo* doc = Doc("b.doc", fcDOC);
    // A null set marks nothing.
    list.MarkByFormats(nullptr);
    EXPECT_EQ(pdf->State(), dsAdded | dsParsed | dsShown);

    TFormatSet set = MakeFormatSet({fcPDF});
    list.MarkByFormats(&set);
    // Marking sets two bits at once, the extract mark and the run mark, and leaves the earlier
    // bits alone.
    EXPECT_EQ(pdf->State(), dsAdded | dsParsed | dsShown | dsExtractMark | dsSelectedForRun);
    EXPECT_EQ(doc->State(), dsAdded | dsParsed);

    pdf->SetStateBits(dsConverting);
    // Drops dsConverting and dsExtractMark.
    list.ClearConvertState();
    // The run mark stays for ClearRunMarks.
    EXPECT_EQ(pdf->State(), dsAdded | dsParsed | dsShown | dsSelectedForRun);
}

TEST(DocumentInfo, SourceFormatSetsWordProcessingFlagAndIcon) {
    // Literal codes pin the numeric values themselves. Only 65 to 67 count as word processing, and
    // a code without an icon, such as 71 or 0, gives -1.
    const struct {
        SHORT code;
        bool word;
        LONG icon;
    } table[] = {{65, true, 2},    {66, true, 1},   {67, true, 3},    {68, false, 4},
                 {69, false, 6},   {70, false, 5},  {129, false, 8},  {130, false, 7},
                 {131, false, 10}, {513, false, 0}, {1026, false, 9}, {71, false, -1},
                 {0, false, -1}};
    CDocumentList list;
    // One record takes every row in turn, so the step from 67 to 68 also proves that the
    // word-processing flag is cleared again and not just set.
    TDocumentInfo* r = list.Add("empty");
    EXPECT_EQ(r->Preview.Zoom, kZoomFitWidth);
    EXPECT_EQ(r->Preview.IconIndex, -1);
    for (const auto& row : table) {
        r->SetSourceFormat(row.code);
        EXPECT_EQ(r->SourceFormat(), row.code);
        EXPECT_EQ(r->IsWordProcessing(), row.word) << row.code;
        EXPECT_EQ(IconIndexForFormat(row.code), row.icon) << row.code;
    }
}

TEST(DocumentInfo, ViewStateFromBits) {
    EXPECT_EQ(ViewStateFromRecord(dsAdded | dsParsed), 5);
    // The bits are ranked: a convert or prepare error (4) beats converting (9), then selected for
    // a run (10), then printing (8). With none of these the answer is 5.
    EXPECT_EQ(ViewStateFromRecord(dsConvertError | dsConverting), 4);
    EXPECT_EQ(ViewStateFromRecord(dsPrepareError), 4);
    EXPECT_EQ(ViewStateFromRecord(dsError), 5); // only the two kinds of error count
    EXPECT_EQ(ViewStateFromRecord(dsConverting | dsSelectedForRun | dsPrinting), 9);
    EXPECT_EQ(ViewStateFromRecord(dsSelectedForRun | dsPrinting), 10);
    EXPECT_EQ(ViewStateFromRecord(dsPrinting), 8);
}

// An item that counts its deletions.
struct Counted {
    explicit Counted(int* deaths) : deaths_(deaths) {}
    // The counter lives outside the item, so it can still be read after the item is gone.
    virtual ~Counted() { ++*deaths_; }
    int* deaths_;
};

TEST(VectorList, OwnsItemsOnlyThroughDeleteAndClear) {
    int deaths = 0;
    auto* list = new CVectorList<Counted>;
    Counted* a = new Counted(&deaths);
    Counted* b = new Counted(&deaths);
    Counted* c = new Counted(&deaths);
    list->Add(a);
    list->Add(b);
    list->Add(c);
    // The order is now c, b, a.
    list->Exchange(0, 2);
    list->Exchange(0, 3); // out of range: nothing
    EXPECT_EQ(list->IndexOf(c), 0);
    EXPECT_EQ(list->IndexOf(a), 2);
    EXPECT_EQ(list->IndexOf(nullptr), -1);

    list->Delete(3);
    EXPECT_EQ(deaths, 0);
    // Deletes b and closes the gap, which moves a from index 2 to 1.
    list->Delete(1);
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(list->Count(), 2);
    EXPECT_EQ(list->Get(1), a);
    EXPECT_EQ(list->Get(2), nullptr);

    int walked = 0;
    for (Counted* it = list->First(); it; it = list->Next())
        ++walked;
    EXPECT_EQ(walked, 2);

    list->Clear();
    // Clear deletes the two items left, c and a, on top of b.
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(list->Count(), 0);
    delete list;

    // The destructor frees the storage, never the items.
    Counted* d = new Counted(&deaths);
    {
        // Goes out of scope without Clear, so d survives and the test must delete it itself.
        CVectorList<Counted> keep;
        keep.Add(d);
    }
    EXPECT_EQ(deaths, 3);
    delete d;
}

} // namespace
