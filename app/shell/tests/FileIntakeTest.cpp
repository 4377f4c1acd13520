/*
 * Checks how bare paths, XML list files and command lines become the queue of files to open. The
 * small rules come first (extension filter, free tabs, format codes), then the list parser on text
 * in memory, the loader on disk, and the command line that combines them. Results gather in an
 * IntakeResult, whose startFormat is compared only where startFormatSet is expected to be true.
 * Files, folders and pipes are really created, because the outcome depends on what a path is on
 * disk.
 */
#include "app/shell/FileIntake.h"
#include "app/shell/tests/ShellTestEnv.h"

#include <sys/stat.h>

#include "platform/vcl/Classes.h"

namespace {

using appshell::IntakeResult;

std::vector<std::string> Items(const TStrings& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list.Strings(i));
    return out;
}

using FileIntakeTest = ShellTest;

// Only the part from the last dot of the file name counts, without regard to case, and it passes
// if found anywhere in one text of extensions. So ".do" and a bare "." pass, "o.pdf.zip" fails on
// ".zip", and a dot in a folder name is ignored.
TEST_F(FileIntakeTest, TheExtensionFilterIsASubstringTestOnTheSupportedList) {
    const struct {
        std::string name;
        bool kept;
    } cases[] = {
        {"a.pdf", true},      {"b.PDF", true},   {"c.Docx", true},
        {"d.tiff", true},     {"e.do", true},    {"f.p", true},
        {"g.htm", true},      {"h.", true},      {"i.tx", true},
        {"j.epub", false},    {"k.fb2", false},  {"l.mobi", false},
        {"m.xps", false},     {"n.djvu", false}, {"noext", false},
        {"o.pdf.zip", false}, {"p.xlsx", false}, {"dotted.d/noext", false},
        {"q.ppt;*", true}, // any piece of the text passes, across entries too
    };
    TStringList list;
    // Filled in the same order as the list, so the comparison below also shows that filtering
    // keeps the order.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        const std::string path = MakeFile(c.name);
        list.Add(path);
        if (c.kept)
            expected.push_back(path);
        EXPECT_EQ(appshell::HasSupportedExtension(path), c.kept) << c.name;
    }
    // Missing paths go, folders stay when their name passes.
    list.Add(Path("missing.pdf"));
    const std::string folder = MakeDir("folder.pdf");
    list.Add(folder);
    expected.push_back(folder);
    list.Add(MakeDir("plainfolder"));
    EXPECT_TRUE(appshell::FilterSupportedFiles(&list));
    EXPECT_EQ(Items(list), expected);
    EXPECT_TRUE(appshell::FilterSupportedFiles(nullptr));
}

// The limit is ten tabs: with 8 open and 5 paths, 10 - 8 = 2 stay and the answer is true; with 3
// open, 7 paths just fit and it is false. With no slot free the answer is true even for an empty
// list, so true does not prove that a path was removed.
TEST(TrimToFreeSlotsTest, KeepsTheFirstPathsThatStillFit) {
    const struct {
        int tabs, paths, kept;
        bool removed;
    } cases[] = {{8, 5, 2, true},  {10, 3, 0, true}, {12, 1, 0, true},  {10, 0, 0, true},
                 {3, 7, 7, false}, {3, 5, 5, false}, {0, 11, 10, true}, {9, 1, 1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tabs << " tabs, " << c.paths << " paths");
        TStringList list;
        for (int i = 0; i < c.paths; ++i)
            list.Add("p" + std::to_string(i));
        EXPECT_EQ(appshell::TrimToFreeSlots(&list, c.tabs), c.removed);
        // A wrong count must end the test here, because the loop below reads entries up to c.kept.
        ASSERT_EQ(list.Count(), c.kept);
        for (int i = 0; i < c.kept; ++i)
            EXPECT_EQ(list.Strings(i), "p" + std::to_string(i));
    }
    // A null list gives false here, while FilterSupportedFiles answers true for one.
    EXPECT_FALSE(appshell::TrimToFreeSlots(nullptr, 0));
}

// The switch is case-sensitive and only the first five characters of its value count: "5130000" is
// read as 51300, while the letter in "1026a" is the fifth character and spoils the value. A plus
// sign is accepted; a blank, a minus or a number too large gives 0.
TEST(StartFormatTest, SwitchValueAndActions) {
    const std::pair<const char*, int> switches[] = {
        {"-cfmt:513", 513}, {"-cfmt:65", 65},  {"-cfmt:00513", 513},     {"-cfmt:1026a", 0},
        {"-cfmt:abc", 0},   {"-cfmt:", 0},     {"-cfmt:5130000", 51300}, {"-cfmt:99999", 0},
        {"-cfmt:-1", 0},    {"-cfmt: 513", 0}, {"-CFMT:513", 0},         {"-cfmt:+66", 66},
        {"-cfmt:1e3", 0},   {"-cfmt:0x10", 0}};
    for (const auto& [arg, code] : switches)
        EXPECT_EQ(appshell::ParseStartFormatCode(arg), code) << arg;

    // A code without an action must give an empty string, not null, since EXPECT_STREQ tells the
    // two apart.
    const std::pair<int, const char*> actions[] = {
        {65, "actToDOCX"},   {66, "actToDOC"},   {67, "actToODT"},   {68, "actToRTF"},
        {69, "actToTXT"},    {70, "actToHTML"},  {71, "actToMHT"},   {72, "actToEPUB"},
        {73, "actToFB2"},    {74, "actToMOBI"},  {513, "actToPDF"},  {1025, "actToJPEG"},
        {1026, "actToTIFF"}, {1028, "actToGIF"}, {1029, "actToPNG"}, {0, ""},
        {1024, ""},          {129, ""},          {515, ""},          {1030, ""}};
    for (const auto& [code, name] : actions)
        EXPECT_STREQ(appshell::StartFormatActionName(code), name) << code;
}

// Both arguments are pasted in as they are: rootAttrs must bring its own leading blank, and names
// must not hold characters that XML would need escaped.
std::string ListXml(const std::string& rootAttrs, const std::vector<std::string>& names) {
    std::string xml = "<?xml version=\"1.0\"?>\n<list" + rootAttrs + ">";
    for (const auto& n : names)
        xml += "<file name=\"" + n + "\"/>";
    return xml + "</list>";
}

TEST_F(FileIntakeTest, ListFilesGoodBadAndHostile) {
    const std::string doc = MakeFile("in/report.docx");
    const std::string pdf = MakeFile("in/scan.pdf");
    const std::string folder = MakeDir("in/folder");
    // The loop includes the limit itself, so this text holds exactly one entry too many.
    std::string manyFiles;
    for (int i = 0; i <= appshell::kMaxListFileEntries; ++i)
        manyFiles += "<file name=\"" + doc + "\"/>";
    // Entity c would grow to just 8 * 10 * 10 = 800 characters, so the refusal cannot depend on
    // the expansion becoming huge.
    const std::string laughs =
        "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\">"
        "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\">]>"
        "<l GUID=\"513\"><file name=\"&c;\"/></l>";
    // The entity points at a file that exists, so a missing target cannot be the reason for the
    // refusal.
    const std::string external = "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY x SYSTEM \"file://" +
                                 doc +
                                 "\">]>"
                                 "<l GUID=\"513\"><file name=\"&x;\"/></l>";

    const struct {
        const char* what;
        std::string xml;
        bool ok;
        std::vector<std::string> files;
        // -1 means that no format may be set; 0 means one is set although the GUID was unusable,
        // as for "{513}". A list without file elements succeeds but leaves the format unset,
        // whatever its GUID says.
        int format;
    } cases[] = {
        {"two files and the format", ListXml(" GUID=\"513\"", {doc, pdf}), true, {doc, pdf}, 513},
        {"one file once", ListXml(" GUID=\"65\"", {pdf}), true, {pdf}, 65},
        {"missing paths are skipped",
         ListXml(" GUID=\"66\"", {Path("gone.doc"), doc}),
         true,
         {doc},
         66},
        // A writable folder has none of the attributes a queued path needs.
        {"a folder is not queued", ListXml(" GUID=\"66\"", {folder}), true, {}, 66},
        {"no root attribute", ListXml("", {doc, pdf}), false, {}, -1},
        {"another root attribute", ListXml(" by=\"me\"", {doc}), true, {doc}, -1},
        {"no file element", ListXml(" GUID=\"513\"", {}), true, {}, -1},
        {"GUID not a number", ListXml(" GUID=\"{513}\"", {doc}), true, {doc}, 0},
        {"GUID too large", ListXml(" GUID=\"66049\"", {doc}), true, {doc}, 0},
        {"any root name, file without name, nested files ignored",
         "<files GUID=\"70\"><file/><file name=\"" + pdf + "\"><file name=\"" + doc +
             "\"/></file><other name=\"" + doc + "\"/></files>",
         true,
         {pdf},
         70},
        {"not XML", "this is not xml", false, {}, -1},
        {"unclosed root", "<list GUID=\"513\"><file name=\"" + doc + "\"/>", false, {}, -1},
        {"empty", "", false, {}, -1},
        {"too many entries", "<list GUID=\"513\">" + manyFiles + "</list>", false, {}, -1},
        {"entity expansion", laughs, false, {}, -1},
        {"external entity", external, false, {}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IntakeResult result;
        // The entry put in beforehand shows that the parser appends, and that a refused list adds
        // nothing, not even the entries read before the limit was passed.
        result.files = {"kept"};
        std::string error;
        EXPECT_EQ(appshell::ParseListFileText(c.xml, result, error), c.ok) << error;
        EXPECT_EQ(error.empty(), c.ok) << error;
        std::vector<std::string> expected{"kept"};
        expected.insert(expected.end(), c.files.begin(), c.files.end());
        EXPECT_EQ(result.files, expected);
        EXPECT_EQ(result.startFormatSet, c.format >= 0);
        if (c.format >= 0) {
            EXPECT_EQ(result.startFormat, c.format);
        }
    }
}

TEST_F(FileIntakeTest, ListFilesOnDiskRefuseWhatCannotBeRead) {
    const std::string pdf = MakeFile("scan.pdf");
    const std::string good = MakeFile("good.xml", ListXml(" GUID=\"513\"", {pdf}));
    // A valid list followed by blanks, which XML allows after the root, so its size is the only
    // ground for refusing it.
    const std::string big =
        MakeFile("big.xml", ListXml(" GUID=\"513\"", {pdf}) +
                                std::string(static_cast<size_t>(appshell::kMaxListFileBytes), ' '));
    const std::string fifo = Path("pipe.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = MakeDir("dir.xml");

    IntakeResult result;
    std::string error;
    EXPECT_TRUE(appshell::LoadFileList(good, result, error)) << error;
    EXPECT_EQ(result.files, std::vector<std::string>{pdf});
    EXPECT_EQ(result.startFormat, 513);

    const std::pair<std::string, std::string> refused[] = {
        {Path("none.xml"), "cannot be found"},
        {big, "larger than"},
        {fifo, "not a regular file"}, // would block forever if opened
        {folder, "not a regular file"},
    };
    for (const auto& [path, message] : refused) {
        IntakeResult r;
        EXPECT_FALSE(appshell::LoadFileList(path, r, error)) << path;
        EXPECT_NE(error.find(message), std::string::npos) << error;
        EXPECT_TRUE(r.files.empty());
    }
    // A UTF-16 list file loads too.
    const std::string utf8 = ListXml(" GUID=\"65\"", {pdf});
    // Starts with the little-endian byte order mark. Following each byte with a zero is correct
    // UTF-16 only for ASCII, so the path in the list must be ASCII too.
    std::string utf16 = "\xFF\xFE";
    for (char ch : utf8) {
        utf16 += ch;
        utf16 += '\0';
    }
    const std::string wide = MakeFile("wide.xml", utf16);
    IntakeResult r;
    EXPECT_TRUE(appshell::LoadFileList(wide, r, error)) << error;
    EXPECT_EQ(r.files, std::vector<std::string>{pdf});
}

TEST_F(FileIntakeTest, CommandLines) {
    const std::string doc = MakeFile("in/a.docx");
    const std::string pdf = MakeFile("in/B.PDF");
    const std::string epub = MakeFile("in/c.epub");
    const std::string listed = MakeFile("in/listed.rtf");
    const std::string list = MakeFile("list.xml", ListXml(" GUID=\"1026\"", {listed, epub}));
    const std::string badList = MakeFile("bad.xml", "<list GUID=");
    const std::string fifo = Path("pipe.xml");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // An argument beginning with "-f" uses up the next one whatever it is: {"-f", doc} reports an
    // error and does not queue doc. A list that does not exist is passed over without an error,
    // while one that cannot be parsed or is a pipe counts as one. Listed files go through the
    // extension filter as well, which is why epub never shows up.
    const struct {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> files;
        int format; // -1: not set
        size_t errors;
    } cases[] = {
        {"nothing", {}, {}, -1, 0},
        {"files, filtered", {doc, epub, pdf, Path("none.pdf")}, {doc, pdf}, -1, 0},
        {"format switch", {"-cfmt:513", doc}, {doc}, 513, 0},
        {"format switch of letters", {"-cfmt:PDF"}, {}, 0, 0},
        {"the last switch wins", {"-cfmt:513", "-cfmt:65"}, {}, 65, 0},
        {"list file", {"-f", list, doc}, {listed, doc}, 1026, 0},
        {"any -f argument takes the next", {"-fromlist", list}, {listed}, 1026, 0},
        {"-f last is ignored", {doc, "-f"}, {doc}, -1, 0},
        {"-f consumes a file that is not a list", {"-f", doc}, {}, -1, 1},
        {"-f of a missing list consumes it", {"-f", Path("none.xml"), pdf}, {pdf}, -1, 0},
        {"bad list reported, the rest read", {"-f", badList, pdf}, {pdf}, -1, 1},
        {"a pipe is never read", {"-f", fifo, fifo, pdf}, {pdf}, -1, 1},
        {"switch after the list overrides it", {"-f", list, "-cfmt:70"}, {listed}, 70, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IntakeResult result;
        appshell::ParseCommandLine(c.args, result);
        EXPECT_EQ(result.files, c.files);
        EXPECT_EQ(result.startFormatSet, c.format >= 0);
        if (c.format >= 0) {
            EXPECT_EQ(result.startFormat, c.format);
        }
        EXPECT_EQ(result.errors.size(), c.errors);
    }
}

TEST_F(FileIntakeTest, PathsAreQueuedAbsoluteWithTheirLinksResolvedAndSkippedOnesNamed) {
    const std::string doc = MakeFile("in/a.pdf");
    const std::string book = MakeFile("in/b.epub");
    std::filesystem::create_symlink(doc, Path("link.pdf"));
    // The expected path is canonical because the test folder itself may lie behind a link.
    const std::string real = std::filesystem::canonical(doc).string();
    // The working directory belongs to the whole process, so it is put back before the checks.
    // Everything that resolves a relative path has to run before that.
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir_ / "in");
    IntakeResult result;
    // Four spellings of one file give four entries: resolving the paths does not merge duplicates.
    appshell::ParseCommandLine({"a.pdf", "./a.pdf", "../in/a.pdf", Path("link.pdf"), "b.epub"},
                               result);
    // Switches pass unchanged, the empty argument is dropped, and the other arguments become
    // absolute, the name after "-f" included, even when nothing exists there.
    const std::vector<std::string> handed =
        appshell::ArgumentsForHandOver({"a.pdf", "-cfmt:69", "-f", "list.xml", "", "missing.doc"});
    // There is no folder "sub", so the ".." has to be worked out from the text of the path.
    const std::string missing = appshell::ResolvedPath("sub/../missing.doc");
    std::filesystem::current_path(cwd);

    EXPECT_EQ(result.files, std::vector<std::string>(4, real));
    EXPECT_EQ(result.skipped, std::vector<std::string>{std::filesystem::canonical(book).string()});
    const std::string in = std::filesystem::canonical(dir_ / "in").string();
    EXPECT_EQ(handed, (std::vector<std::string>{real, "-cfmt:69", "-f", in + "/list.xml",
                                                in + "/missing.doc"}));
    EXPECT_EQ(missing, in + "/missing.doc") << "a path that is not there is made absolute";
    // An empty path stays empty and does not turn into the working directory.
    EXPECT_EQ(appshell::ResolvedPath(""), "");
}

// A plain file can be queued by either check, a pipe by neither. A folder passes IsQueueablePath
// only once it is read-only, when its value goes from 0x10 to 0x11, and IsQueueableDrop refuses it
// even then.
TEST_F(FileIntakeTest, AttributesOfPaths) {
    const std::string file = MakeFile("f.pdf");
    const std::string folder = MakeDir("d");
    const std::string fifo = Path("p");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(appshell::PathAttributes(file), 0x20u);
    EXPECT_EQ(appshell::PathAttributes(folder), 0x10u);
    EXPECT_EQ(appshell::PathAttributes(fifo), 0x04u);
    EXPECT_EQ(appshell::PathAttributes(Path("none")), 0xFFFFFFFFu);
    EXPECT_TRUE(appshell::IsQueueablePath(file));
    EXPECT_TRUE(appshell::IsQueueableDrop(file));
    EXPECT_FALSE(appshell::IsQueueablePath(folder)); // no read-only, archive or normal bit
    EXPECT_FALSE(appshell::IsQueueablePath(fifo));
    EXPECT_FALSE(appshell::IsQueueableDrop(fifo));
    // Permission bits do not stop root from writing, so the read-only case is left out for that
    // user. The mode is restored at the end so that the folder can be changed again.
    if (::geteuid() != 0) {
        ::chmod(folder.c_str(), 0500);
        EXPECT_EQ(appshell::PathAttributes(folder), 0x11u);
        EXPECT_TRUE(appshell::IsQueueablePath(folder)); // a read-only folder passes
        EXPECT_FALSE(appshell::IsQueueableDrop(folder));
        ::chmod(folder.c_str(), 0700);
    }
}

} // namespace
