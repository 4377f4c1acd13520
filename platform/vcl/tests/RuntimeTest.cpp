/*
 * Pins down component, list, collection, stream, conversion, file, date and set behaviour with
 * small literal inputs and exact expected results, all on one thread. Small subclasses count or
 * record the callbacks they get, so ownership and notification can be checked after an object is
 * gone. Tests that touch the disk work in a temporary directory that its own destructor removes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/vcl/Classes.h"
#include "platform/vcl/Streams.h"
#include "platform/vcl/SysUtils.h"

namespace {

// The addresses in removed may belong to components already freed, so compare them but do not
// dereference them. deaths is static because it must outlive the trackers it counts; a test that
// reads it resets it first.
struct Tracker : TComponent {
    using TComponent::TComponent;
    ~Tracker() override { ++deaths; }
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove)
            removed.push_back(c);
    }
    void Loaded() override {
        TComponent::Loaded();
        ++loads;
    }
    std::vector<TComponent*> removed;
    int loads = 0;
    static int deaths;
};
int Tracker::deaths = 0;

class TMyThing : public TComponent {
public:
    using TComponent::TComponent;
};

// Names match without regard to case, so "FIRST" collides with "First", and a leading digit is
// rejected. Deleting b takes it off the owner's list and notifies the owner; deleting the owner
// then deletes a, giving 1 + 1 + 1 = 3 deaths.
TEST(Component, OwnerDeletesOwnedAndNotifies) {
    Tracker::deaths = 0;
    auto* owner = new Tracker(nullptr);
    auto* a = new Tracker(owner);
    auto* b = new Tracker(owner);
    a->SetName("First");
    b->SetTag(7);
    EXPECT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(owner->FindComponent("first"), a);
    EXPECT_EQ(b->ComponentIndex(), 1);
    EXPECT_THROW(b->SetName("FIRST"), EComponentError);
    EXPECT_THROW(b->SetName("1bad"), EComponentError);
    delete b;
    EXPECT_EQ(owner->ComponentCount(), 1);
    EXPECT_EQ(owner->removed.back(), b);
    delete owner;
    EXPECT_EQ(Tracker::deaths, 3);
}

// Neither component owns the other, so the notice comes from the FreeNotification link alone. The
// link must be undone from both ends: when w2 goes first, target has to forget it, or deleting
// target would notify a freed object.
TEST(Component, FreeNotificationReachesAnUnownedWatcher) {
    auto* watcher = new Tracker(nullptr);
    auto* watched = new Tracker(nullptr);
    watched->FreeNotification(watcher);
    delete watched;
    ASSERT_EQ(watcher->removed.size(), 1u);
    EXPECT_EQ(watcher->removed[0], watched);
    // The watcher dying first leaves nothing dangling in the other.
    auto* w2 = new Tracker(nullptr);
    auto* target = new Tracker(nullptr);
    target->FreeNotification(w2);
    delete w2;
    delete target;
    delete watcher;
}

// TMyThing sits in an unnamed namespace, yet ClassName must give the bare name. Loading state
// spreads from the root to the child it owns, and EndLoading clears it and calls Loaded once on
// each.
TEST(Component, ClassNameStateAndLoaded) {
    TMyThing t(nullptr);
    EXPECT_EQ(t.ClassName(), "TMyThing");
    Tracker root(nullptr);
    auto* child = new Tracker(&root);
    root.BeginLoading();
    EXPECT_TRUE(child->ComponentState().Contains(csLoading));
    root.EndLoading();
    EXPECT_FALSE(child->ComponentState().Contains(csLoading));
    EXPECT_EQ(child->loads, 1);
    EXPECT_EQ(root.loads, 1);
}

// The order is c, a, b after Insert, a, b, c after Move, and b, c after Remove, which returns the
// index 0 that a had. Pack drops the null added last, leaving 2.
TEST(Lists, TListBasics) {
    TList l;
    int a, b, c;
    l.Add(&a);
    l.Add(&b);
    l.Insert(0, &c);
    EXPECT_EQ(l.IndexOf(&a), 1);
    l.Move(0, 2);
    EXPECT_EQ(l[2], &c);
    EXPECT_EQ(l.Remove(&a), 0);
    EXPECT_THROW(l.Items(5), EListError);
    l.Add(nullptr);
    l.Pack();
    EXPECT_EQ(l.Count(), 2);
}

TEST(StringList, SortedDuplicatesAndFind) {
    TStringList l;
    l.SetSorted(true);
    l.Add("pear");
    l.Add("Apple");
    l.Add("apple"); // ignored: case-insensitive duplicate
    l.Add("fig");
    ASSERT_EQ(l.Count(), 3);
    EXPECT_EQ(l[0], "Apple");
    EXPECT_EQ(l[2], "pear");
    int i;
    EXPECT_TRUE(l.Find("FIG", i));
    EXPECT_EQ(i, 1);
    // A failed Find still sets i, to the place where the string would go: grape belongs between
    // fig at 1 and pear at 2, so 2.
    EXPECT_FALSE(l.Find("grape", i));
    EXPECT_EQ(i, 2);
    // An explicit position could break the order, so a sorted list refuses Insert. A duplicate
    // passed to Add is dropped by default, raises an error under dupError and becomes a fourth
    // entry under dupAccept.
    EXPECT_THROW(l.Insert(0, "x"), EStringListError);
    l.SetDuplicates(dupError);
    EXPECT_THROW(l.Add("PEAR"), EStringListError);
    l.SetDuplicates(dupAccept);
    l.Add("PEAR");
    EXPECT_EQ(l.Count(), 4);
}

// With ownership on, each tracker dies with its entry: Delete frees the first, and the list's
// destructor frees the second at the closing brace.
TEST(StringList, ObjectsAndOwnership) {
    Tracker::deaths = 0;
    {
        TStringList l;
        l.SetOwnsObjects(true);
        l.AddObject("a", new Tracker(nullptr));
        l.AddObject("b", new Tracker(nullptr));
        EXPECT_EQ(l.IndexOfObject(l.Objects(1)), 1);
        l.Delete(0);
        EXPECT_EQ(Tracker::deaths, 1);
    }
    EXPECT_EQ(Tracker::deaths, 2);
}

TEST(StringList, CommaTextValuesAndText) {
    struct Case {
        std::string in;
        std::vector<std::string> items;
        std::string out;
    };
    // Each row gives the input, the parsed items and the text written back. Unquoted blanks
    // separate items and come back as commas, a doubled quote inside quotes stands for one, and a
    // trailing comma starts one more item.
    const Case cases[] = {
        {"a,b,c", {"a", "b", "c"}, "a,b,c"},
        {"\"one two\",three", {"one two", "three"}, "\"one two\",three"},
        {"x y", {"x", "y"}, "x,y"},
        {"\"say \"\"hi\"\"\",z", {"say \"hi\"", "z"}, "\"say \"\"hi\"\"\",z"},
        {"a,,b", {"a", "", "b"}, "a,,b"},
        {"a,", {"a", ""}, "a,"},
        {"", {}, ""},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetCommaText(c.in);
        ASSERT_EQ(l.Count(), static_cast<int>(c.items.size())) << c.in;
        for (size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(l[static_cast<int>(i)], c.items[i]) << c.in;
        EXPECT_EQ(l.CommaText(), c.out) << c.in;
    }
    TStringList v;
    v.SetText("Name=Ann\r\nAge=30\nEmpty\n");
    EXPECT_EQ(v.Count(), 3);
    EXPECT_EQ(v.Values("name"), "Ann");
    EXPECT_EQ(v.Names(1), "Age");
    v.SetValue("Age", "31");
    EXPECT_EQ(v.Values("Age"), "31");
    v.SetValue("Name", "");
    EXPECT_EQ(v.IndexOfName("Name"), -1);
    EXPECT_EQ(v.Text(), "Age=31\nEmpty\n");
    int changes = 0;
    v.OnChange = [&](TObject*) { ++changes; };
    // The two adds are held back until EndUpdate and reported as one change.
    v.BeginUpdate();
    v.Add("x");
    v.Add("y");
    v.EndUpdate();
    EXPECT_EQ(changes, 1);
}

// Copying a collection relies on this override to carry the caption over; a source of another type
// is left to the base class.
struct Item : TCollectionItem {
    using TCollectionItem::TCollectionItem;
    std::string caption;
    void Assign(TPersistent* src) override {
        if (auto* o = dynamic_cast<Item*>(src))
            caption = o->caption;
        else
            TCollectionItem::Assign(src);
    }
};
// Passing Item as the item class makes Add create Items, which the static_casts in the test rely
// on.
struct Coll : TOwnedCollection {
    Coll(TPersistent* owner) : TOwnedCollection(owner, CollectionItemClass<Item>()) {}
    int updates = 0;
    void Update(TCollectionItem*) override { ++updates; }
};

// SetIndex(0) turns a, b into b, a. Two more adds make 4 items, and the copy repeats them with
// caption B in front. Delete(0) takes out b, leaving 3, and deleting a directly leaves 2.
TEST(Collection, AddIndexAssignAndUpdates) {
    TPersistent owner;
    Coll c(&owner);
    auto* a = static_cast<Item*>(c.Add());
    auto* b = static_cast<Item*>(c.Add());
    a->caption = "A";
    b->caption = "B";
    EXPECT_EQ(c.GetOwner(), &owner);
    EXPECT_EQ(b->Index(), 1);
    EXPECT_NE(a->ID(), b->ID());
    b->SetIndex(0);
    EXPECT_EQ(c.Items(0), b);
    EXPECT_EQ(c.FindItemID(a->ID()), a);
    int before = c.updates;
    c.BeginUpdate();
    c.Add();
    c.Add();
    c.EndUpdate();
    EXPECT_EQ(c.updates, before + 1);
    Coll copy(&owner);
    copy.Assign(&c);
    ASSERT_EQ(copy.Count(), 4);
    EXPECT_EQ(static_cast<Item*>(copy.Items(0))->caption, "B");
    c.Delete(0);
    EXPECT_EQ(c.Count(), 3);
    delete a; // an item deleted directly leaves its collection
    EXPECT_EQ(c.Count(), 2);
}

class TempDir {
public:
    TempDir() {
        // mkdtemp overwrites the X's in place and returns the same buffer, so this must be a
        // writable array; path copies the text before the array goes away.
        char tmpl[] = "/tmp/vcltestXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    std::string path;
};

TEST(Streams, MemoryFileAndStringStreams) {
    TMemoryStream m;
    m.WriteBuffer("hello", 5);
    EXPECT_EQ(m.Size(), 5);
    m.SetPosition(1);
    char buf[8] = {};
    // From position 1 of 5 bytes only 4 remain, so Read returns a short count, while ReadBuffer
    // demands the full amount and throws. The zeroed buf supplies the terminator for the string
    // compare.
    EXPECT_EQ(m.Read(buf, 10), 4);
    EXPECT_STREQ(buf, "ello");
    EXPECT_THROW(m.ReadBuffer(buf, 1), EReadError);
    EXPECT_THROW(m.Seek(-1, soBeginning), EStreamError);

    // Declared before f, so f is destroyed first and its file closed before the directory is
    // removed.
    TempDir dir;
    std::string file = dir.path + "/a.bin";
    m.SaveToFile(file);
    TFileStream f(file, fmOpenRead);
    EXPECT_EQ(f.Size(), 5);
    TStringStream s;
    s.CopyFrom(&f, 0);
    EXPECT_EQ(s.DataString(), "hello");
    EXPECT_THROW(TFileStream(dir.path + "/missing", fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.path + "/no/such/dir/x", fmCreate), EFCreateError);
    EXPECT_THROW(TFileStream(dir.path, fmOpenRead), EFOpenError);

    TStringList l;
    l.Add("one");
    l.Add("два");
    l.SaveToFile(dir.path + "/l.txt");
    TStringList back;
    back.LoadFromFile(dir.path + "/l.txt");
    EXPECT_TRUE(back.Equals(&l));
}

TEST(SysUtils, IntegerConversions) {
    struct Case {
        const char* text;
        bool ok;
        int value;
    };
    // Hex may fill all 32 bits, so $FFFFFFFF is -1, while $1FFFFFFFF needs 33 bits and fails.
    // Decimal stops at 2147483647. Blanks and trailing letters are rejected, not skipped.
    const Case cases[] = {
        {"42", true, 42},         {"-17", true, -17},       {"+5", true, 5},
        {"$FF", true, 255},       {"0x1A", true, 26},       {"0XFF", true, 255},
        {"$FFFFFFFF", true, -1},  {"-$10", true, -16},      {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"", false, 0},           {" 1", false, 0},
        {"1 ", false, 0},         {"12a", false, 0},        {"$", false, 0},
        {"0x", false, 0},         {"$1FFFFFFFF", false, 0},
    };
    for (const auto& c : cases) {
        int v = 0;
        EXPECT_EQ(TryStrToInt(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
            EXPECT_EQ(StrToInt(c.text), c.value);
        } else {
            EXPECT_THROW(StrToInt(c.text), EConvertError) << c.text;
            EXPECT_EQ(StrToIntDef(c.text, -99), -99) << c.text;
        }
    }
    EXPECT_EQ(IntToStr(-12), "-12");
    EXPECT_EQ(IntToHex(255, 4), "00FF");
    EXPECT_EQ(StrToInt64("9000000000"), 9000000000LL);
}

TEST(SysUtils, FloatsAndStrings) {
    EXPECT_EQ(FloatToStr(1.5), "1.5");
    EXPECT_EQ(FloatToStr(100), "100");
    EXPECT_EQ(FloatToStr(0.1), "0.1");
    EXPECT_EQ(FloatToStr(1e20), "1E+20");
    EXPECT_DOUBLE_EQ(StrToFloat("2,5"), 2.5);
    EXPECT_THROW(StrToFloat("x"), EConvertError);
    EXPECT_EQ(Trim("  a b \t"), "a b");
    // UpperCase changes ASCII letters and leaves the Cyrillic one alone; AnsiUpperCase converts
    // Cyrillic as well.
    EXPECT_EQ(UpperCase("abcЯ"), "ABCЯ");
    EXPECT_EQ(AnsiUpperCase("абв"), "АБВ");
    EXPECT_TRUE(SameText("Hello", "hELLO"));
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", {}), "a+b-c");
    EXPECT_EQ(StringReplace("a-b-c", "-", "+", {rfReplaceAll}), "a+b+c");
    EXPECT_EQ(StringReplace("aXbxc", "x", "_", {rfReplaceAll, rfIgnoreCase}), "a_b_c");
    EXPECT_EQ(Format("%s=%d (%.2f)", std::string("n"), 5, 1.0), "n=5 (1.00)");
    EXPECT_EQ(Pos("lo", "hello"), 4);
    EXPECT_EQ(QuotedStr("it's"), "'it''s'");
}

TEST(SysUtils, FileNames) {
    EXPECT_EQ(ExtractFileName("/a/b/c.txt"), "c.txt");
    EXPECT_EQ(ExtractFileName("a\\b\\c.txt"), "c.txt");
    EXPECT_EQ(ExtractFilePath("/a/b/c.txt"), "/a/b/");
    EXPECT_EQ(ExtractFileDir("/a/b/c.txt"), "/a/b");
    // The extension is looked for after the last separator, so the dot in directory a.b does not
    // count, and ChangeFileExt appends .fb2 instead of cutting there.
    EXPECT_EQ(ExtractFileExt("/a.b/c"), "");
    EXPECT_EQ(ExtractFileExt("/a/c.tar.gz"), ".gz");
    EXPECT_EQ(ChangeFileExt("/a.b/c", ".fb2"), "/a.b/c.fb2");
    EXPECT_EQ(ChangeFileExt("/a/c.txt", ""), "/a/c");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a/"), "/a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a//"), "/a");
    EXPECT_EQ(ExpandFileName("/a/./b/../c"), "/a/c");
}

TEST(SysUtils, FileSystemAndSearch) {
    TempDir dir;
    std::string deep = dir.path + "/x/y/z";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    EXPECT_FALSE(FileExists(deep));
    std::ofstream(dir.path + "/x/b.txt") << "12345";
    std::ofstream(dir.path + "/x/a.TXT") << "1";
    std::ofstream(dir.path + "/x/.hidden.txt") << "1";
    EXPECT_TRUE(FileExists(dir.path + "/x/b.txt"));
    EXPECT_FALSE(RenameFile(dir.path + "/x/a.TXT", dir.path + "/x/b.txt")); // never overwrites

    TSearchRec sr;
    std::vector<std::string> names;
    // A result of 0 means a match. The pattern ignores case, so a.TXT qualifies; the mask leaves
    // out directories and the dot file, and the names are expected in sorted order.
    if (FindFirst(dir.path + "/x/*.txt", faAnyFile & ~faDirectory & ~faHidden, sr) == 0) {
        do {
            names.push_back(sr.Name);
            if (sr.Name == "b.txt") {
                EXPECT_EQ(sr.Size, 5);
            }
        } while (FindNext(sr) == 0);
        FindClose(sr);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.TXT", "b.txt"}));
    names.clear();
    if (FindFirst(dir.path + "/x/*", faDirectory, sr) == 0) {
        do
            names.push_back(sr.Name);
        while (FindNext(sr) == 0);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "y"), names.end());
    EXPECT_NE(FindFirst(dir.path + "/nope/*", faAnyFile, sr), 0);
}

TEST(SysUtils, DatesRoundTrip) {
    // A date counts days from 1899-12-30 and the time is a fraction of a day: 13:45:07.250 is
    // 49507.25 / 86400, about 0.573. Decoding must still recover exactly 250 ms from that inexact
    // fraction.
    EXPECT_DOUBLE_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_DOUBLE_EQ(EncodeDate(2000, 1, 1), 36526);
    WORD y, m, d, h, mi, s, ms;
    TDateTime dt = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 7, 250);
    DecodeDate(dt, y, m, d);
    DecodeTime(dt, h, mi, s, ms);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(m, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(mi, 45);
    EXPECT_EQ(s, 7);
    EXPECT_EQ(ms, 250);
    EXPECT_THROW(EncodeDate(2023, 2, 29), EConvertError);
    // Days count from Sunday as 1. In the format below, nn gives minutes because mm is the month.
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 2, 29)), 5); // Thursday
    EXPECT_EQ(FormatDateTime("yyyy-mm-dd hh:nn:ss.zzz", dt), "2024-02-29 13:45:07.250");
    EXPECT_EQ(DateTimeToUnix(UnixToDateTime(86400 * 3 + 5)), 86400 * 3 + 5);
    EXPECT_GT(Now(), EncodeDate(2020, 1, 1));
}

// The >> operator removes in place, + unites and * intersects. With ssCtrl gone, s holds ssShift
// and t holds ssAlt, so they share nothing.
TEST(Sets, Operations) {
    TShiftState s{ssShift, ssCtrl};
    EXPECT_TRUE(s.Contains(ssCtrl));
    s >> ssCtrl;
    EXPECT_FALSE(s.Contains(ssCtrl));
    TShiftState t{ssAlt};
    EXPECT_EQ((s + t), (TShiftState{ssShift, ssAlt}));
    EXPECT_TRUE((s * t).Empty());
}

} // namespace
