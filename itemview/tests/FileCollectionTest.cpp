// The file collection on temporary folders: listing and filters, the watcher's outside
// changes, sorting, thumbnails in the background, and entries that cannot be read.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "components/KivShellFolder.h"
#include "itemview/UcpContainer.h"
#include "itemview/UcpFileCollection.h"
#include "itemview/UcpFileController.h"
#include "itemview/UcpFileItemView.h"
#include "itemview/UcpSelectedItems.h"
#include "itemview/UcpStackView.h"
#include "itemview/UcpTaskProcessor.h"
#include "itemview/tests/ItemViewTestEnv.h"

namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& p, const std::string& data) {
    std::ofstream(p, std::ios::binary) << data;
}

void WritePicture(const fs::path& p, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(qRgb(200, 30, 30));
    ASSERT_TRUE(img.save(QString::fromStdString(p.string()), "PNG"));
}

// Records each change the controller hands over before the collection reacts.
class RecordingCollection : public UcpFileCollection {
public:
    using UcpFileCollection::UcpFileCollection;
    void ChangeFile(TObject* Sender, DWORD Action, const std::string& Path) override {
        reports.push_back(std::to_string(Action) + ":" + fs::path(Path).filename().string());
        UcpFileCollection::ChangeFile(Sender, Action, Path);
    }
    // The count at the end of each update (a listing's batch is one).
    void CollectionEndUpdate() override {
        counts.push_back(GetCount());
        UcpFileCollection::CollectionEndUpdate();
    }
    std::vector<std::string> reports;
    std::vector<int> counts;
};

class FileCollectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/ucpfilesXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = fs::path(tmpl);
        form = std::make_unique<TForm>(nullptr);
        form->SetBounds(0, 0, 800, 600);
        container = new UcpContainer(form.get());
        container->SetParent(form.get());
        container->SetBounds(0, 0, 400, 300);
        view = new UcpStackView(form.get());
        painter = new UcpFileItemView(form.get());
        files = new RecordingCollection(form.get());
        container->SetView(view);
        container->SetItemView(painter);
        container->SetCollection(files);
        view->SetIdleInterval(0);
    }
    void TearDown() override {
        form.reset();
        std::error_code ec;
        fs::permissions(dir / "locked", fs::perms::owner_all, ec);
        fs::remove_all(dir, ec);
    }
    std::set<std::string> Names() {
        std::set<std::string> names;
        for (int i = 0; i < files->GetCount(); ++i)
            names.insert(static_cast<UcpFileItem*>(files->GetItem(i))->GetFileName(false));
        return names;
    }
    std::vector<std::string> Order() {
        std::vector<std::string> names;
        for (int i = 0; i < files->GetCount(); ++i)
            names.push_back(static_cast<UcpFileItem*>(files->GetItem(i))->GetFileName(false));
        return names;
    }
    // Pumps until the listing in progress is in.
    bool Listed() {
        return PumpUntil([&] { return !files->Listing(); }, 10000);
    }
    UcpFileItem* Item(const std::string& name) {
        const int i = files->IndexOf(name);
        return i < 0 ? nullptr : static_cast<UcpFileItem*>(files->GetItem(i));
    }

    fs::path dir;
    std::unique_ptr<TForm> form;
    UcpContainer* container = nullptr;
    UcpStackView* view = nullptr;
    UcpFileItemView* painter = nullptr;
    RecordingCollection* files = nullptr;
};

TEST(ExtensionList, ReadsDialogFiltersAndPutsAllFilesFirst) {
    EXPECT_EQ(UcpParseExtensionList("Pictures|*.bmp; *.PNG ;*.*|Text|*.txt"),
              (std::vector<std::string>{"*", "bmp", "PNG"}));
    EXPECT_EQ(UcpFormatExtensionList({"*", "bmp", "PNG"}), "*.*;*.bmp;*.PNG");
    EXPECT_EQ(UcpParseExtensionList("*.jpg;x;.png;*;*.tif"),
              (std::vector<std::string>{"jpg", "tif"}));
    EXPECT_TRUE(UcpExtensionListAccepts({"bmp", "png"}, "/a/B.PNG"));
    EXPECT_FALSE(UcpExtensionListAccepts({"bmp", "png"}, "/a/png"));
    EXPECT_TRUE(UcpExtensionListAccepts({}, "/a/noext"));
    EXPECT_TRUE(UcpExtensionListAccepts({"*", "bmp"}, "/a/c.txt"));
}

TEST_F(FileCollectionTest, ListsTheFolderThroughItsFilters) {
    WritePicture(dir / "a.png", 10, 10);
    WriteFile(dir / "b.JPG", "x");
    WriteFile(dir / "c.txt", "text");
    WriteFile(dir / "noext", "");
    WriteFile(dir / ".hidden.png", "");
    fs::create_directory(dir / "sub");
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(),
              (std::set<std::string>{"a.png", "b.JPG", "c.txt", "noext", ".hidden.png", "sub"}));
    // Pictures by extension in any case; folders and other files are plain items.
    EXPECT_NE(dynamic_cast<UcpImageFileItem*>(Item("b.jpg")), nullptr);
    EXPECT_EQ(dynamic_cast<UcpImageFileItem*>(Item("c.txt")), nullptr);
    EXPECT_EQ(dynamic_cast<UcpImageFileItem*>(Item("sub")), nullptr);
    EXPECT_TRUE(Item("sub")->IsFolder());
    EXPECT_TRUE(Item(".hidden.png")->IsHidden());
    EXPECT_EQ(Item("a.png")->GetCaption(), "a.png");
    EXPECT_EQ(Item("a.png")->GetFileName(true), (dir / "a.png").string());

    UcpFileFilters* filters = files->GetFilters();
    filters->SetExtensions("Pictures|*.png");
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), (std::set<std::string>{"a.png", ".hidden.png", "sub"}));
    filters->SetShowHidden(false);
    filters->SetShowFolders(false);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), std::set<std::string>{"a.png"});
    filters->SetExtensions("");
    filters->SetShowFiles(false);
    filters->SetShowFolders(true);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(Names(), std::set<std::string>{"sub"});

    // The caption follows the setting; an empty text empties the collection.
    filters->SetShowFiles(true);
    ASSERT_TRUE(Listed());
    files->SetCaptionContent(cckFullPath);
    EXPECT_EQ(Item("a.png")->GetCaption(), (dir / "a.png").string());
    files->SetDirectory("");
    EXPECT_EQ(files->GetCount(), 0);
}

TEST_F(FileCollectionTest, EveryFileIsAPictureWhenAllFilesAreNamed) {
    WriteFile(dir / "c.txt", "text");
    fs::create_directory(dir / "sub");
    files->SetHasThumbFiles("All|*.*");
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    EXPECT_NE(dynamic_cast<UcpImageFileItem*>(Item("c.txt")), nullptr);
    EXPECT_EQ(dynamic_cast<UcpImageFileItem*>(Item("sub")), nullptr);
    // A handler decides alone.
    files->OnGetHasThumb = [](TObject*, const std::string& name, bool& has) {
        has = name == "sub";
    };
    files->Refresh();
    ASSERT_TRUE(Listed());
    EXPECT_EQ(dynamic_cast<UcpImageFileItem*>(Item("c.txt")), nullptr);
    EXPECT_NE(dynamic_cast<UcpImageFileItem*>(Item("sub")), nullptr);
}

TEST_F(FileCollectionTest, OutsideChangesArriveOnceAndInOrder) {
    WritePicture(dir / "a.png", 10, 10);
    WriteFile(dir / "c.txt", "text");
    const fs::path outside = dir.string() + "_out";
    fs::create_directories(outside / "moved");
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    PumpFor(100); // the watcher's thread sets up its watch
    ASSERT_EQ(files->GetCount(), 2);
    int general = 0;
    files->OnCollectionChange = [&](TObject*, UcpEventDescription* d) { general += !d; };
    auto settle = [&](size_t reports) {
        return PumpUntil([&] { return files->reports.size() >= reports; });
    };

    WriteFile(dir / "new.png", "");
    ASSERT_TRUE(settle(1));
    EXPECT_NE(Item("new.png"), nullptr);
    std::ofstream(dir / "c.txt", std::ios::app) << " more";
    ASSERT_TRUE(settle(2));
    EXPECT_EQ(general, 1);
    fs::rename(dir / "c.txt", dir / "d.txt");
    ASSERT_TRUE(settle(4));
    UcpFileItem* renamed = Item("d.txt");
    ASSERT_NE(renamed, nullptr);
    EXPECT_EQ(renamed->GetCaption(), "d.txt");
    fs::remove(dir / "a.png");
    ASSERT_TRUE(settle(5));
    fs::rename(outside / "moved", dir / "moved");
    ASSERT_TRUE(settle(6));
    PumpFor(100); // nothing further arrives
    EXPECT_EQ(files->reports, (std::vector<std::string>{"1:new.png", "3:c.txt", "4:c.txt",
                                                        "5:d.txt", "2:a.png", "1:moved"}));
    EXPECT_EQ(Names(), (std::set<std::string>{"new.png", "d.txt", "moved"}));
    EXPECT_TRUE(Item("moved")->IsFolder());
    // Reports match names exactly; IndexOf ignores the letter case.
    files->ChangeFile(nullptr, FILE_ACTION_REMOVED, (dir / "D.TXT").string());
    EXPECT_NE(Item("d.txt"), nullptr);
    EXPECT_EQ(files->IndexOf("D.TXT"), files->IndexOf("d.txt"));
    files->OnCollectionChange = nullptr;
    fs::remove_all(outside);
}

TEST_F(FileCollectionTest, SortsStablyByTheComparison) {
    for (const char* n : {"b.txt", "a.png", "c.png", "a.txt"})
        WriteFile(dir / n, "");
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    UcpSelectedItems* sel = view->GetSelectedItems();
    sel->Select(files->IndexOf("c.png"));
    files->Sort();
    EXPECT_EQ(Order(), (std::vector<std::string>{"a.png", "a.txt", "b.txt", "c.png"}));
    // The selection stays on its item.
    ASSERT_EQ(sel->GetCount(), 1);
    EXPECT_EQ(sel->GetItemIndex(0), files->IndexOf("c.png"));
    // By extension only: equal ones keep their order.
    files->OnCompare = [](TObject*, IShellFolder*, UcpFileItem* a, UcpFileItem* b) {
        const std::string x = fs::path(a->GetFileName(false)).extension().string();
        const std::string y = fs::path(b->GetFileName(false)).extension().string();
        return x < y ? 1 : x > y ? -1 : 0;
    };
    files->Sort();
    EXPECT_EQ(Order(), (std::vector<std::string>{"a.txt", "b.txt", "a.png", "c.png"}));
}

TEST_F(FileCollectionTest, ThumbnailsCoverTheRequestedSizeAndArriveInTheBackground) {
    EXPECT_EQ(files->ComputeRequestSize(TSize(50, 200)), TSize(100, 400));
    EXPECT_EQ(files->ComputeRequestSize(TSize(0, 30)), TSize(100, 100));
    EXPECT_EQ(files->ComputeRequestSize(TSize(300, 120)), TSize(300, 120));
    WritePicture(dir / "big.png", 4000, 3000);
    WriteFile(dir / "broken.png", "not a picture");
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    auto* big = dynamic_cast<UcpImageFileItem*>(Item("big.png"));
    auto* broken = dynamic_cast<UcpImageFileItem*>(Item("broken.png"));
    ASSERT_TRUE(big && broken);
    PumpUntil([&] { return view->Idle(); });
    big->LoadThumbnail(TSize(100, 100), container);
    // One request per view at a time.
    broken->LoadThumbnail(TSize(100, 100), container);
    EXPECT_EQ(files->ThumbnailTasks().GetCount(), 1);
    ASSERT_TRUE(PumpUntil([&] { return big->GetGraphicContainer() != nullptr; }, 20000));
    TGraphic* g = big->GetGraphicContainer()->GetGraphic();
    EXPECT_EQ(g->Width(), 133);
    EXPECT_EQ(g->Height(), 100);
    EXPECT_EQ(big->SourceWidth, 4000);
    EXPECT_EQ(big->SourceHeight, 3000);
    // Painting asks for the next one: the broken picture is marked and not asked again.
    painter->SetLayout(lThumb);
    view->SetItemHeight(60);
    ASSERT_TRUE(PumpUntil(
        [&] {
            container->RenderCache();
            return broken->SkipLoadingThumbnail();
        },
        20000));
    EXPECT_EQ(broken->GetGraphicContainer(), nullptr);
    big->LoadThumbnail(TSize(100, 100), container); // already there: nothing asked
    EXPECT_EQ(files->ThumbnailTasks().GetCount(), 0);
    // The worker lets its own reference go just after the UI thread took the result.
    EXPECT_TRUE(PumpUntil([] { return UcpTaskLoadThumbnail::LiveCount() == 0; }));
}

TEST_F(FileCollectionTest, ThumbnailRequestsThatNeverRunAreFreed) {
    for (int i = 0; i < 3; ++i)
        WritePicture(dir / ("p" + std::to_string(i) + ".png"), 20, 20);
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    view->SetIdleInterval(100000); // the view never becomes idle: requests wait
    view->ResetIdle();
    auto* p0 = dynamic_cast<UcpImageFileItem*>(Item("p0.png"));
    ASSERT_NE(p0, nullptr);
    p0->LoadThumbnail(TSize(100, 100), container);
    EXPECT_EQ(UcpTaskLoadThumbnail::LiveCount(), 1);
    // Its item goes: the request goes with it.
    files->Delete(files->IndexOf("p0.png"));
    EXPECT_EQ(UcpTaskLoadThumbnail::LiveCount(), 0);
    static_cast<UcpImageFileItem*>(Item("p1.png"))->LoadThumbnail(TSize(100, 100), container);
    files->Refresh(); // a new listing drops the queue
    EXPECT_EQ(UcpTaskLoadThumbnail::LiveCount(), 0);
    ASSERT_TRUE(Listed());
    static_cast<UcpImageFileItem*>(Item("p2.png"))->LoadThumbnail(TSize(100, 100), container);
    EXPECT_EQ(UcpTaskLoadThumbnail::LiveCount(), 1);
    form.reset(); // and so does the collection itself
    EXPECT_EQ(UcpTaskLoadThumbnail::LiveCount(), 0);
}

TEST_F(FileCollectionTest, AWatcherTornDownDuringAHandOverTouchesNothing) {
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    PumpFor(100);
    UcpThreadFilesUpdating* watcher = files->Controller()->Watcher();
    ASSERT_NE(watcher, nullptr);
    const HWND window = watcher->Window();
    int delivered = 0;
    watcher->OnFileChange = [&, pass = watcher->OnFileChange](TObject* s, DWORD a,
                                                              const std::string& p) {
        ++delivered;
        if (pass)
            pass(s, a, p);
    };
    bool ended = false;
    watcher->OnTerminate = [&](TObject*) { ended = true; };
    WriteFile(dir / "late.txt", "x");
    // The watcher posts the change and waits for the UI thread, which does not pump.
    Sleep(300);
    form.reset();
    files = nullptr;
    PumpFor(100);
    // Its thread ended with the collection, its window went, and the change it had posted
    // reached nobody.
    EXPECT_TRUE(ended);
    EXPECT_FALSE(IsWindow(window));
    EXPECT_EQ(delivered, 0);
}

TEST_F(FileCollectionTest, UnreadableEntriesShowAsUnavailable) {
    WriteFile(dir / "keep.txt", "x");
    fs::create_symlink("loop2", dir / "loop1");
    fs::create_symlink("loop1", dir / "loop2");
    fs::create_symlink("nowhere", dir / "dangling");
    fs::create_symlink("keep.txt", dir / "link");
    const std::string badName = std::string("bad\xff\xfe") + ".png";
    WriteFile(dir / badName, "x");
    files->SetDirectory(dir.string());
    ASSERT_TRUE(Listed());
    EXPECT_TRUE(files->DirectoryRead());
    PumpFor(100);
    EXPECT_EQ(files->GetCount(), 6);
    // Links are listed; one that loops or leads nowhere cannot be read through.
    EXPECT_TRUE(Item("loop1")->IsShortcut());
    EXPECT_FALSE(Item("loop1")->IsAvailable());
    EXPECT_FALSE(Item("loop2")->IsAvailable());
    EXPECT_FALSE(Item("dangling")->IsAvailable());
    EXPECT_TRUE(Item("link")->IsAvailable());
    ASSERT_NE(Item(badName), nullptr);
    EXPECT_TRUE(Item(badName)->IsAvailable());
    container->RenderCache();
    // A file that vanishes after listing keeps its name and reads as unavailable.
    fs::remove(dir / "keep.txt");
    Item("keep.txt")->RefreshItemInfo();
    EXPECT_FALSE(Item("keep.txt")->IsAvailable());
    EXPECT_EQ(Item("keep.txt")->GetCaption(), "keep.txt");
    // A name that is not UTF-8 arriving through the watcher.
    const std::string other = std::string("other\xff") + ".txt";
    WriteFile(dir / other, "x");
    ASSERT_TRUE(PumpUntil([&] { return Item(other) != nullptr; }));
    // A folder that cannot be read shows as unavailable and lists nothing, with the listing
    // done and saying so (root reads every folder).
    int done = 0;
    files->OnListingDone = [&](TObject*) { ++done; };
    if (geteuid() != 0) {
        fs::create_directory(dir / "locked");
        WriteFile(dir / "locked" / "x.txt", "x");
        fs::permissions(dir / "locked", fs::perms::none);
        ASSERT_TRUE(PumpUntil([&] { return Item("locked") != nullptr; }));
        Item("locked")->RefreshItemInfo(); // the watcher reported it before the lock
        EXPECT_TRUE(Item("locked")->IsFolder());
        EXPECT_FALSE(Item("locked")->IsAvailable());
        files->SetDirectory((dir / "locked").string());
        ASSERT_TRUE(Listed());
        EXPECT_EQ(files->GetCount(), 0);
        EXPECT_FALSE(files->DirectoryRead());
        EXPECT_EQ(done, 1);
    }
    files->SetDirectory((dir / "missing").string());
    EXPECT_FALSE(files->Listing());
    EXPECT_EQ(files->GetCount(), 0);
    EXPECT_FALSE(files->DirectoryRead());
    files->OnListingDone = nullptr;
}

TEST_F(FileCollectionTest, ListsALargeFolderInBatchesWhileTheLoopRuns) {
    constexpr int kFiles = 3000;
    std::vector<std::string> expected;
    for (int i = 0; i < kFiles; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "f%05d.txt", i);
        WriteFile(dir / name, "");
        expected.push_back(name);
    }
    int done = 0, between = -1;
    files->OnListingDone = [&](TObject*) { ++done; };
    files->SetDirectory(dir.string());
    // Nothing is read on this thread: the call returns at once with no items.
    EXPECT_TRUE(files->Listing());
    EXPECT_EQ(files->GetCount(), 0);
    EXPECT_EQ(files->Controller()->Watcher()->DirectoryPath(), "");
    files->counts.clear();
    // Work queued once the first entries are in runs before the listing ends.
    ASSERT_TRUE(PumpUntil([&] { return files->GetCount() > 0; }, 20000));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [&] { between = files->GetCount(); }, Qt::QueuedConnection);
    ASSERT_TRUE(Listed());
    EXPECT_EQ(done, 1);
    EXPECT_EQ(Order(), expected);
    EXPECT_GT(between, 0);
    EXPECT_LT(between, kFiles);
    // One update per batch, none larger than the batch size.
    const int batch = static_cast<int>(files->Controller()->BatchSize);
    ASSERT_GE(files->counts.size(), static_cast<size_t>(kFiles / batch));
    for (size_t i = 0; i < files->counts.size(); ++i)
        EXPECT_LE(files->counts[i] - (i ? files->counts[i - 1] : 0), batch) << i;
    EXPECT_TRUE(files->DirectoryRead());
    // The watch starts with the last batch.
    EXPECT_EQ(files->Controller()->Watcher()->DirectoryPath(), dir.string());
    PumpFor(50);
    WriteFile(dir / "late.txt", "");
    ASSERT_TRUE(PumpUntil([&] { return Item("late.txt") != nullptr; }));
    EXPECT_EQ(files->GetCount(), kFiles + 1);
    files->OnListingDone = nullptr;
}

TEST_F(FileCollectionTest, AnotherFolderOrTheEndDropsTheListingInProgress) {
    const fs::path big = dir / "big", small = dir / "small";
    fs::create_directory(big);
    fs::create_directory(small);
    for (int i = 0; i < 2000; ++i)
        WriteFile(big / ("b" + std::to_string(i)), "");
    WriteFile(small / "s1", "");
    WriteFile(small / "s2", "");
    int done = 0;
    files->OnListingDone = [&](TObject*) { ++done; };
    files->SetDirectory(big.string());
    // Part of the big folder may be in; none of it stays, and its listing never ends.
    PumpUntil([&] { return files->GetCount() > 0; }, 5000);
    files->SetDirectory(small.string());
    EXPECT_EQ(files->GetCount(), 0);
    ASSERT_TRUE(Listed());
    PumpFor(100);
    EXPECT_EQ(Names(), (std::set<std::string>{"s1", "s2"}));
    EXPECT_EQ(done, 1);
    // An empty text drops it as well.
    files->SetDirectory(big.string());
    files->SetDirectory("");
    EXPECT_FALSE(files->Listing());
    PumpFor(100);
    EXPECT_EQ(files->GetCount(), 0);
    EXPECT_EQ(done, 1);
    // So does the collection's end, with batches still to come.
    files->SetDirectory(big.string());
    PumpUntil([&] { return files->GetCount() > 0; }, 5000);
    ASSERT_TRUE(files->Listing());
    form.reset();
    files = nullptr;
    PumpFor(100);
}

// Leaving a folder for none, or for one that is not there, ends its watch: changes made in
// it afterwards reach nobody.
TEST_F(FileCollectionTest, NoFolderAfterAWatchedOneStopsTheWatch) {
    for (const std::string& next : {std::string(), (dir / "gone").string()}) {
        SCOPED_TRACE(next);
        files->SetDirectory(dir.string());
        ASSERT_TRUE(Listed());
        ASSERT_EQ(files->Controller()->Watcher()->DirectoryPath(), dir.string());
        PumpFor(100); // the watcher's thread sets up its watch
        files->reports.clear();
        files->SetDirectory(next);
        EXPECT_FALSE(files->Listing());
        EXPECT_NE(files->Controller()->Watcher()->DirectoryPath(), dir.string());
        WriteFile(dir / ("after" + std::to_string(next.size()) + ".txt"), "");
        PumpFor(300);
        EXPECT_EQ(files->reports, std::vector<std::string>{});
        EXPECT_EQ(files->GetCount(), 0);
    }
}

TEST_F(FileCollectionTest, LevelUpClimbsToTheRoot) {
    fs::create_directory(dir / "sub");
    files->SetDirectory((dir / "sub").string());
    ASSERT_TRUE(Listed());
    ASSERT_TRUE(files->CanLevelUp());
    files->LevelUp();
    ASSERT_TRUE(Listed());
    EXPECT_NE(Item("sub"), nullptr);
    files->SetDirectory("/");
    ASSERT_TRUE(Listed());
    EXPECT_FALSE(files->CanLevelUp());
    const int count = files->GetCount();
    files->LevelUp();
    EXPECT_EQ(files->GetCount(), count);
    files->SetDirectory("Desktop");
    ASSERT_TRUE(Listed());
    EXPECT_NE(files->CurrentPidl(), nullptr);
}

} // namespace
