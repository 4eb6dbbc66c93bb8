// SPDX-License-Identifier: GPL-3.0-or-later
#include "vocafy/core/Contact.h"

#include "vocafy/tests/TestFiles.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace vocafy {
namespace {

using testing::TempDir;
using testing::writeFile;

// One layout of pages under a fresh prefix folder, and the page contactPage should pick.
struct PageCase {
    const char* name;
    std::vector<const char*> files; // under the prefix
    const char* found;              // under the prefix; empty: none
};

class ContactPage : public ::testing::TestWithParam<PageCase> {};

// contactPage is given prefix/bin/vocafy, a program path that never exists here. Only the files
// listed in the case are created, with their parent folders.
TEST_P(ContactPage, IsBesideTheProgramElseUnderItsPrefix) {
    const TempDir prefix;
    for (const char* file : GetParam().files) {
        std::filesystem::create_directories((prefix.path() / file).parent_path());
        writeFile(prefix.file(file), "<html></html>");
    }
    const std::string found = GetParam().found;
    // An empty found means contactPage must return a default-constructed, empty path.
    EXPECT_EQ(contactPage(prefix.path() / "bin" / "vocafy"),
              found.empty() ? std::filesystem::path() : prefix.path() / found);
}

// A page in bin/doc wins over the installed one in share/doc/pelorin, and only vocafy.html counts
// as the contact page.
INSTANTIATE_TEST_SUITE_P(
    Places, ContactPage,
    ::testing::Values(
        PageCase{"BuildCopyBesideTheProgram", {"bin/doc/vocafy.html"}, "bin/doc/vocafy.html"},
        PageCase{"Installed", {"share/doc/pelorin/vocafy.html"}, "share/doc/pelorin/vocafy.html"},
        PageCase{"BuildCopyFirst",
                 {"bin/doc/vocafy.html", "share/doc/pelorin/vocafy.html"},
                 "bin/doc/vocafy.html"},
        PageCase{"OtherPagesAreNoContactPage", {"bin/doc/index.html", "share/doc/pelorin/index.html"}, ""},
        PageCase{"NoneAnywhere", {}, ""}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace vocafy
