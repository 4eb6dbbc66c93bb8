// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/LocalPages.h"

#include "platform/tests/TestSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::test::TempFolder;
using s::app::LocalPages;

void writePage(const fs::path& file) {
    // The case paths name folders that do not yet exist under the temporary prefix.
    fs::create_directories(file.parent_path());
    // Only the file's name and presence matter to these tests, so the page is kept minimal.
    std::ofstream(file) << "<html></html>";
}

// One layout of pages under a temporary prefix, and the folder that besideProgram should settle
// on.
struct FolderCase {
    const char* name;
    std::vector<const char*> files; // under the prefix
    const char* found;              // the folder found, under the prefix; empty: none
};

class PagesFolder : public ::testing::TestWithParam<FolderCase> {};

TEST_P(PagesFolder, IsBesideTheProgramElseUnderItsPrefix) {
    // Each case gets a fresh prefix, so files from one case can never satisfy another.
    const TempFolder prefix;
    for (const char* file : GetParam().files)
        writePage(prefix.path() / file);
    // The program path is bin/pelorin under the prefix. The cases show that bin/doc beside it is
    // tried before share/doc/pelorin, and that a folder counts only if it holds index.html.
    const LocalPages pages = LocalPages::besideProgram(prefix.path() / "bin" / "pelorin");
    const std::string found = GetParam().found;
    // An empty expected name means no folder was found, which folder() reports as an empty path.
    EXPECT_EQ(pages.folder(), found.empty() ? fs::path() : prefix.path() / found);
}

// The cases cover each place alone, both places at once, a bin/doc without an index, and an index
// that sits only in another folder under share/doc.
INSTANTIATE_TEST_SUITE_P(
    Places, PagesFolder,
    ::testing::Values(
        FolderCase{"BuildCopyBesideTheProgram", {"bin/doc/index.html"}, "bin/doc"},
        FolderCase{"Installed", {"share/doc/pelorin/index.html"}, "share/doc/pelorin"},
        FolderCase{"BuildCopyFirst", {"bin/doc/index.html", "share/doc/pelorin/index.html"}, "bin/doc"},
        // A folder of that name with other files in it is not ours.
        FolderCase{"FolderWithoutTheIndexIsPassedOver",
                   {"bin/doc/notes.html", "share/doc/pelorin/index.html"},
                   "share/doc/pelorin"},
        FolderCase{"NoneAnywhere", {"share/doc/other/index.html"}, ""}),
    [](const ::testing::TestParamInfo<FolderCase>& info) { return std::string(info.param.name); });

class PageTest : public ::testing::Test {
protected:
    // Builds two real pages, a page just outside the folder that ".." can reach, and a directory
    // named like a page. This lets each refusal below hit a real object on disk.
    PageTest() {
        writePage(m_folder / "index.html");
        writePage(m_folder / "report.html");
        writePage(m_root.path() / "outside.html");
        fs::create_directory(m_folder / "sub.html");
    }

    TempFolder m_root;
    fs::path m_folder = m_root.path() / "doc";
    // Declared after m_root and m_folder, so both are built before the pages object receives the
    // folder.
    LocalPages m_pages{m_folder};
};

TEST_F(PageTest, NamesAFileOfTheFolder) {
    EXPECT_EQ(m_pages.page(u"report.html"), m_folder / "report.html");
    // The URL is checked against fileUrl of the same path, so this shows that url() follows
    // page(); the encoding itself is tested by FileUrl.
    EXPECT_EQ(m_pages.url(u"report.html"), s::app::fileUrl(m_folder / "report.html"));
}

TEST_F(PageTest, RefusesWhatIsNoPageOfTheFolder) {
    // A language pack could name anything; only the folder's own files open.
    for (const std::u16string& name :
         {std::u16string(u""), std::u16string(u"."), std::u16string(u".."), std::u16string(u"missing.html"),
          std::u16string(u"sub.html"), std::u16string(u"report.html/"), std::u16string(u"../outside.html"),
          (m_folder / "report.html").u16string()}) {
        // The names fail for different reasons: empty and dot names, a missing file, a directory,
        // a trailing slash, a climb out of the folder, and an absolute path to a real page. The
        // trace tags each failure with the name that was tried.
        SCOPED_TRACE(fs::path(name).string());
        EXPECT_TRUE(m_pages.page(name).empty());
        EXPECT_TRUE(m_pages.url(name).empty());
    }
    // A default-built LocalPages has no folder, so even the index page is refused.
    EXPECT_TRUE(LocalPages().page(u"index.html").empty());
}

struct UrlCase {
    const char* name;
    const char* path;
    const char16_t* url;
};

class FileUrl : public ::testing::TestWithParam<UrlCase> {};

TEST_P(FileUrl, EncodesWhatAParserWouldReadOtherwise) {
    EXPECT_EQ(s::app::fileUrl(GetParam().path), GetParam().url);
}

// A blank, '#', '?', '=' and '%' are percent-encoded, and non-ASCII text is encoded one UTF-8 byte
// at a time with upper-case hex. Letters, digits, '-', '_', '.', '~' and the slashes are kept.
INSTANTIATE_TEST_SUITE_P(
    Paths, FileUrl,
    ::testing::Values(
        UrlCase{"Plain", "/usr/share/doc/pelorin/index.html", u"file:///usr/share/doc/pelorin/index.html"},
        UrlCase{"Blank", "/home/a user/doc/index.html", u"file:///home/a%20user/doc/index.html"},
        UrlCase{"FragmentQueryAndPercent", "/tmp/#1?x=%.html", u"file:///tmp/%231%3Fx%3D%25.html"},
        UrlCase{"NonAsciiAsUtf8Bytes", "/home/\xC3\xBC/\xE6\x96\x87.html",
                u"file:///home/%C3%BC/%E6%96%87.html"},
        UrlCase{"UnreservedKept", "/a-b_c.d~e/F9.html", u"file:///a-b_c.d~e/F9.html"}),
    [](const ::testing::TestParamInfo<UrlCase>& info) { return std::string(info.param.name); });

} // namespace
