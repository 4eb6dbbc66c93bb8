// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/RegDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using s::reg::RegDir;
using s::reg::win::Root;
using s::str::StrBuffer;

// Fixture that gives each test its own temporary directory and points XDG_CONFIG_HOME and
// LXREG_MACHINE_DIR into it, so the hives the tests write are created under that directory.
class RegDirTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must live in a writable
        // buffer; data() on this non-const string provides one.
        std::string pattern = (fs::temp_directory_path() / "regdir-XXXXXX").string();
        m_dir = ::mkdtemp(pattern.data());
        ::setenv("XDG_CONFIG_HOME", (m_dir / "config").c_str(), 1);
        ::setenv("LXREG_MACHINE_DIR", (m_dir / "machine").c_str(), 1);
        // Hives still open from an earlier test would keep using the old directories, so they are
        // closed before any access reads the new environment.
        platform::registry::closeHives();
    }
    void TearDown() override {
        // Hives are closed before the directory is deleted, so no open hive is left on files that
        // no longer exist.
        platform::registry::closeHives();
        fs::remove_all(m_dir);
    }
    fs::path m_dir;
};

// One parameter: a full key path, plus the root and sub-path that setPath is expected to split it
// into; name becomes the test name suffix.
struct RootCase {
    const char* name;
    std::u16string path;
    Root root;
    std::u16string subPath;
};

class RegDirPath : public testing::TestWithParam<RootCase> {};

// The text before the first backslash selects the root and the rest becomes the sub-path, e.g.
// "HKEY_USERS\\x" gives Users and "x".
TEST_P(RegDirPath, FirstComponentNamesTheRoot) {
    RegDir dir;
    dir.setPath(GetParam().path);
    EXPECT_EQ(dir.root(), GetParam().root);
    EXPECT_EQ(dir.subPath(), GetParam().subPath);
}

// The last three cases are an unknown root name, a root name with no backslash after it, and an
// empty path; each expects CurrentUser with the sub-path "InvalidKey".
INSTANTIATE_TEST_SUITE_P(
    Paths, RegDirPath,
    testing::Values(RootCase{"LocalMachine", u"HKEY_LOCAL_MACHINE\\Software\\Tarvost", Root::LocalMachine,
                             u"Software\\Tarvost"},
                    RootCase{"Users", u"HKEY_USERS\\x", Root::Users, u"x"},
                    RootCase{"CurrentConfig", u"HKEY_CURRENT_CONFIG\\y", Root::CurrentConfig, u"y"},
                    RootCase{"ClassesRoot", u"HKEY_CLASSES_ROOT\\.mp3", Root::ClassesRoot, u".mp3"},
                    RootCase{"CurrentUser", u"HKEY_CURRENT_USER\\Software", Root::CurrentUser, u"Software"},
                    RootCase{"UnknownRoot", u"HKEY_DYN_DATA\\x", Root::CurrentUser, u"InvalidKey"},
                    RootCase{"RootNameWithoutSeparator", u"HKEY_LOCAL_MACHINESoftware", Root::CurrentUser,
                             u"InvalidKey"},
                    RootCase{"Empty", u"", Root::CurrentUser, u"InvalidKey"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegDirTest, ValuesRoundTripAndReadRulesApply) {
    RegDir dir;
    dir.setPath(u"HKEY_CURRENT_USER\\Software\\Zelk\\Zelk Pelorin\\SaveData");
    // The key does not exist yet; the first write creates it.
    EXPECT_FALSE(dir.exists());
    ASSERT_TRUE(dir.writeS32(u"Volume", -7));
    ASSERT_TRUE(dir.writeString(u"Name", u"Größe"));
    ASSERT_TRUE(dir.writeDouble(u"Ratio", 0.25));
    EXPECT_TRUE(dir.exists());

    // The lookup matches "volume" to the value written as "Volume".
    EXPECT_EQ(dir.readS32(u"volume", 0), -7); // value names ignore case
    // The stored -7 is nonzero, so it reads as true.
    EXPECT_TRUE(dir.readBool(u"Volume", false));
    EXPECT_EQ(dir.readDouble(u"Ratio", 1), 0.25);
    EXPECT_EQ(dir.readS32(u"Ratio", 42), 42); // 8 bytes are no 32-bit value
    EXPECT_EQ(dir.readS32(u"Name", 42), 42);  // a text is no number
    // lastValueName reports the name of the latest read, even when that read fell back to its
    // default.
    EXPECT_EQ(dir.lastValueName(), u"Name");

    StrBuffer text;
    bool expandable = true;
    // false turns expansion off, and the pointer reports whether the value was stored as
    // expandable; a value from writeString reports false.
    EXPECT_EQ(dir.readString(text, u"Name", u"-", false, &expandable).view(), u"Größe");
    EXPECT_FALSE(expandable);
    text.clear();
    // A 32-bit number read as a string yields the fallback text.
    EXPECT_EQ(dir.readString(text, u"Volume", u"fallback").view(), u"fallback");
}

TEST_F(RegDirTest, ExpandableStringsExpandOnlyWhenAsked) {
    ::setenv("PELORIN_TEST_FOLDER", "/srv/music", 1);
    RegDir dir;
    dir.setPath(u"HKEY_CURRENT_USER\\Software\\Test");
    ASSERT_TRUE(dir.writeExpandString(u"Where", u"%PELORIN_TEST_FOLDER%/in"));
    StrBuffer text;
    bool expandable = false;
    EXPECT_EQ(dir.readString(text, u"Where", u"", false, &expandable).view(), u"%PELORIN_TEST_FOLDER%/in");
    EXPECT_TRUE(expandable);
    text.clear();
    // With expansion on, %PELORIN_TEST_FOLDER% is replaced by /srv/music, giving "/srv/music/in".
    EXPECT_EQ(dir.readString(text, u"Where", u"", true).view(), u"/srv/music/in");
}

TEST_F(RegDirTest, RemovingAKeyTakesItsSubKeys) {
    RegDir dir;
    dir.setPath(u"HKEY_LOCAL_MACHINE\\Software\\Tarvost\\STRIMMO");
    ASSERT_TRUE(dir.writeBool(u"Sub", true));
    RegDir child;
    // Writing through this path creates Inner as a sub-key of dir's key.
    child.setPath(u"HKEY_LOCAL_MACHINE\\Software\\Tarvost\\STRIMMO\\Inner");
    ASSERT_TRUE(child.writeU32(u"x", 1));
    s::str::StrArray names;
    ASSERT_TRUE(dir.listSubKeys(names));
    ASSERT_EQ(names.count(), 1u);
    EXPECT_EQ(names.at(0).view(), u"Inner");

    RegDir top;
    top.setPath(u"HKEY_LOCAL_MACHINE\\Software\\Tarvost");
    // Removing the grandparent Tarvost deletes both STRIMMO and Inner along with their values.
    EXPECT_TRUE(top.removeKey());
    EXPECT_FALSE(dir.exists());
    EXPECT_FALSE(child.exists());
    // After the removal, readBool returns its default (true) and hasValue reports nothing.
    EXPECT_TRUE(dir.readBool(u"Sub", true) && !child.hasValue(u"x"));
}

} // namespace
