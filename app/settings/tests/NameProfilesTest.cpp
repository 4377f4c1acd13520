/*
 * Checks how a name profile turns a source path and a zero-based index into an output base name.
 * One test takes the two built-in profiles from a list, the other builds a profile item by item
 * and also looks at its captions. Both go through the local Compose helper, which marks the
 * running test as failed when the profile reports that it could not compose.
 */
#include <gtest/gtest.h>

#include "app/settings/NameProfiles.h"

using namespace NameProfiles;

namespace {

std::u16string Compose(const NameProfile* p, const std::u16string& source, int index) {
    std::u16string out;
    EXPECT_TRUE(p->Compose(source, index, out));
    return out;
}

TEST(NameProfiles, BuiltInProfilesCompose) {
    NameProfileList list;
    list.AddDefaultProfiles();
    ASSERT_EQ(list.Count(), 2);
    const NameProfile* original = list.Items(0);
    EXPECT_EQ(Compose(original, u"/docs/scan.pdf", 0), u"scan");
    // Just the last extension goes, and index 4 leaves no trace in the name.
    EXPECT_EQ(Compose(original, u"/docs/my.report.doc", 4), u"my.report");
    EXPECT_EQ(original->GetCaption(), "Original Name");

    NameProfile* numbered = list.Items(1);
    EXPECT_EQ(numbered->GetCaption(), "Text + Counter");
    auto* text = dynamic_cast<NameItem_Text*>(numbered->GetItem(0));
    ASSERT_NE(text, nullptr);
    text->Text = u"Report";
    EXPECT_EQ(Compose(numbered, u"a.doc", 0), u"Report_001");
    EXPECT_EQ(Compose(numbered, u"c.doc", 2), u"Report_003");
    // The counter is the index plus one, padded to at least three digits, so 999 widens to 1000.
    EXPECT_EQ(Compose(numbered, u"c.doc", 999), u"Report_1000");
    text->Text.clear();
    // Emptying the text keeps the separator.
    EXPECT_EQ(Compose(numbered, u"c.doc", 0), u"_001");
    EXPECT_EQ(list.Items(2), nullptr);
}

TEST(NameProfiles, ItemsKindsAndCaptions) {
    NameProfile p;
    // Kind 2 gives null and leaves the profile unchanged.
    EXPECT_EQ(p.AddItem(2), nullptr);
    EXPECT_EQ(p.GetItemCount(), 0);
    // No items: the source's own name.
    EXPECT_EQ(Compose(&p, u"x/y.txt", 0), u"y");
    NameItem* counter = p.AddItem(nikCounter);
    NameItem* file = p.AddItem(nikFileName);
    EXPECT_EQ(counter->GetKind(), 3);
    EXPECT_EQ(counter->GetValueCaption(), "001");
    EXPECT_EQ(file->GetValueCaption(), "Original Name");
    EXPECT_EQ(file->NameKey, "IDS_RenameItemFileName");
    EXPECT_EQ(file->DescriptionKey, "IDS_RenameItemFNDescrip");
    counter->SetCaptions("Zähler", "");
    file->SetCaptions("Originalname", "Name der Quelle");
    EXPECT_EQ(p.GetCaption(), "Zähler + Originalname");
    EXPECT_EQ(file->GetValueCaption(), "Name der Quelle");
    // The file-name item ignores prefix and suffix; the counter honours them.
    file->Prefix = "[";
    counter->Suffix = "-";
    // Items join in the order they were added: 002 for index 1, the suffix, then the file name.
    EXPECT_EQ(Compose(&p, u"dir/file.name.ext", 1), u"002-file.name");
    EXPECT_EQ(p.GetItem(2), nullptr);
    EXPECT_EQ(p.GetItem(-1), nullptr);
}

} // namespace
