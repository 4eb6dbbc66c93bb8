// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/app/MappedData.h"

#include "platform/Registry.h"
#include "platform/Text.h"
#include "platform/tests/TestSupport.h"

#include <bit>
#include <cstdint>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace registry = platform::registry;
using platform::test::RegistrySandbox;
using platform::test::ScopedEnv;
using registry::Bytes;
using registry::ValueType;
using s::reg::MappedData;
using s::str::StrBuffer;

// The base path is kept in UTF-16 for MappedData and in UTF-8 for the registry layer. The two must
// name the same key so tests can read through the raw key what the store wrote.
constexpr std::u16string_view kBase = u"Software\\Zelk\\Test Store\\SaveData";
constexpr std::string_view kBaseUtf8 = "Software\\Zelk\\Test Store\\SaveData";

// Opens the base key directly rather than through MappedData, so tests see the type and bytes
// actually stored.
registry::Key baseKey() {
    return registry::Key(registry::Hive::CurrentUser, kBaseUtf8);
}

class MappedDataTest : public ::testing::Test {
protected:
    // Declared before m_store, so the sandbox is set up before the store and torn down after it.
    RegistrySandbox m_sandbox;
    MappedData m_store{s::reg::Root::CurrentUser, kBase};
};

struct WriteCase {
    const char* name;
    std::function<bool(MappedData&)> write; // writes the value "v" in section "S"
    ValueType type;
    // The exact bytes expected, low byte first.
    Bytes data;
};

class MappedDataWriteTest : public MappedDataTest, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(MappedDataWriteTest, StoresTypeAndBytes) {
    const WriteCase& c = GetParam();
    // The section does not exist before the write, so each case also shows that a setter creates
    // it.
    EXPECT_FALSE(m_store.findSection(u"S"));
    ASSERT_TRUE(c.write(m_store));
    const auto value = baseKey().subKey("S").value("v");
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
}

// Lays a 64-bit value out as eight bytes, low byte first; 0x0102030405060708 becomes 08 07 06 05
// 04 03 02 01.
Bytes le64(std::uint64_t v) {
    Bytes out;
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return out;
}

// Integers up to 32 bits and bools are stored as a four-byte Dword, with signed ones
// sign-extended, so -2 becomes FE FF FF FF. 64-bit integers, doubles and floats are stored as
// Binary, a float taking four bytes. Strings are stored as UTF-16 with a closing zero unit.
INSTANTIATE_TEST_SUITE_P(
    Store, MappedDataWriteTest,
    ::testing::Values(WriteCase{"U8",
                                [](MappedData& m) { return m.setU8(u"S", u"v", 200); },
                                ValueType::Dword,
                                {200, 0, 0, 0}},
                      WriteCase{"U16",
                                [](MappedData& m) { return m.setU16(u"S", u"v", 0xBEEF); },
                                ValueType::Dword,
                                {0xEF, 0xBE, 0, 0}},
                      WriteCase{"U32",
                                [](MappedData& m) { return m.setU32(u"S", u"v", 0xDEADBEEF); },
                                ValueType::Dword,
                                {0xEF, 0xBE, 0xAD, 0xDE}},
                      WriteCase{"S8Widened",
                                [](MappedData& m) { return m.setS8(u"S", u"v", -2); },
                                ValueType::Dword,
                                {0xFE, 0xFF, 0xFF, 0xFF}},
                      WriteCase{"S16Widened",
                                [](MappedData& m) { return m.setS16(u"S", u"v", -2); },
                                ValueType::Dword,
                                {0xFE, 0xFF, 0xFF, 0xFF}},
                      WriteCase{"S32",
                                [](MappedData& m) { return m.setS32(u"S", u"v", -2); },
                                ValueType::Dword,
                                {0xFE, 0xFF, 0xFF, 0xFF}},
                      WriteCase{"BoolTrue",
                                [](MappedData& m) { return m.setBool(u"S", u"v", true); },
                                ValueType::Dword,
                                {1, 0, 0, 0}},
                      WriteCase{"BoolFalse",
                                [](MappedData& m) { return m.setBool(u"S", u"v", false); },
                                ValueType::Dword,
                                {0, 0, 0, 0}},
                      WriteCase{"U64", [](MappedData& m) { return m.setU64(u"S", u"v", 0x0102030405060708); },
                                ValueType::Binary, le64(0x0102030405060708)},
                      WriteCase{"S64", [](MappedData& m) { return m.setS64(u"S", u"v", -2); },
                                ValueType::Binary, le64(0xFFFFFFFFFFFFFFFE)},
                      WriteCase{"Double", [](MappedData& m) { return m.setDouble(u"S", u"v", 1.5); },
                                ValueType::Binary, le64(std::bit_cast<std::uint64_t>(1.5))},
                      WriteCase{"Float",
                                [](MappedData& m) { return m.setFloat(u"S", u"v", 1.5f); },
                                ValueType::Binary,
                                {0x00, 0x00, 0xC0, 0x3F}},
                      WriteCase{"String",
                                [](MappedData& m) { return m.setString(u"S", u"v", u"ab"); },
                                ValueType::String,
                                {'a', 0, 'b', 0, 0, 0}},
                      WriteCase{"ExpandString",
                                [](MappedData& m) { return m.setExpandString(u"S", u"v", u"%H%"); },
                                ValueType::ExpandString,
                                {'%', 0, 'H', 0, '%', 0, 0, 0}},
                      WriteCase{"Bytes",
                                [](MappedData& m) {
                                    // Passed as an array, so the byte count comes from its size.
                                    const std::uint8_t data[] = {1, 2, 3};
                                    return m.setBytes(u"S", u"v", data);
                                },
                                ValueType::Binary,
                                {1, 2, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

// Each optional holds one getter's expected result; an empty one means that getter should return
// its default.
struct ReadCase {
    const char* name;
    std::optional<registry::Value> stored; // none: the value is missing
    std::optional<std::uint8_t> u8;
    std::optional<std::uint16_t> u16;
    std::optional<std::uint32_t> u32;
    std::optional<std::uint64_t> u64;
    std::optional<std::int8_t> s8;
    std::optional<std::int16_t> s16;
    std::optional<std::int32_t> s32;
    std::optional<std::int64_t> s64;
    std::optional<float> f;
    std::optional<double> d;
    std::optional<bool> b;
    std::optional<std::u16string> text;
};

class MappedDataReadTest : public MappedDataTest, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(MappedDataReadTest, ReadsOrFallsBack) {
    const ReadCase& c = GetParam();
    if (c.stored) {
        // Writes through the raw key, so the stored type and bytes are exactly the case's own
        // rather than what a setter would choose.
        ASSERT_TRUE(baseKey().subKey("S").setValue("v", c.stored->type, c.stored->data).has_value());
    }
    // The defaults 7, -7 and 7.5 differ from every value the cases read, so a returned default can
    // be told apart from a stored one.
    EXPECT_EQ(m_store.getU8(u"S", u"v", 7), c.u8.value_or(7));
    EXPECT_EQ(m_store.getU16(u"S", u"v", 7), c.u16.value_or(7));
    EXPECT_EQ(m_store.getU32(u"S", u"v", 7), c.u32.value_or(7));
    EXPECT_EQ(m_store.getU64(u"S", u"v", 7), c.u64.value_or(7));
    EXPECT_EQ(m_store.getS8(u"S", u"v", -7), c.s8.value_or(-7));
    EXPECT_EQ(m_store.getS16(u"S", u"v", -7), c.s16.value_or(-7));
    EXPECT_EQ(m_store.getS32(u"S", u"v", -7), c.s32.value_or(-7));
    EXPECT_EQ(m_store.getS64(u"S", u"v", -7), c.s64.value_or(-7));
    EXPECT_EQ(m_store.getFloat(u"S", u"v", 7.5f), c.f.value_or(7.5f));
    EXPECT_EQ(m_store.getDouble(u"S", u"v", 7.5), c.d.value_or(7.5));
    // getBool is called with both defaults, so a case with no bool shows that either default
    // passes through.
    EXPECT_EQ(m_store.getBool(u"S", u"v", false), c.b.value_or(false));
    EXPECT_EQ(m_store.getBool(u"S", u"v", true), c.b.value_or(true));
    StrBuffer text;
    EXPECT_EQ(platform::toUtf8(m_store.getString(text, u"S", u"v", u"fallback").view()),
              platform::toUtf8(c.text.value_or(u"fallback")));
}

registry::Value value(ValueType type, Bytes data) {
    return registry::Value{type, std::move(data)};
}

// Four bytes of either type feed the 8-, 16- and 32-bit reads from their low bytes and the float
// read from their bits, but no 64-bit read. Eight bytes feed only the 64-bit and double reads. For
// 01 80 C0 3F, u32 is 0x3FC08001, u16 is 0x8001, s16 is -32767 and u8 is 1. Any other size gives
// defaults. Binary is never text, and an empty value reads as empty text rather than the fallback.
INSTANTIATE_TEST_SUITE_P(
    Store, MappedDataReadTest,
    ::testing::Values(
        ReadCase{.name = "Missing"},
        ReadCase{.name = "DwordFeedsEverySmallReadAndFloat",
                 .stored = value(ValueType::Dword, {0x01, 0x80, 0xC0, 0x3F}),
                 .u8 = 0x01,
                 .u16 = 0x8001,
                 .u32 = 0x3FC08001,
                 .s8 = 1,
                 .s16 = -32767,
                 .s32 = 0x3FC08001,
                 .f = std::bit_cast<float>(0x3FC08001u),
                 .b = true},
        ReadCase{.name = "ZeroDwordIsFalse",
                 .stored = value(ValueType::Dword, {0, 0, 0, 0}),
                 .u8 = 0,
                 .u16 = 0,
                 .u32 = 0,
                 .s8 = 0,
                 .s16 = 0,
                 .s32 = 0,
                 .f = 0.0f,
                 .b = false},
        ReadCase{.name = "FourBinaryBytesAreA32BitValue",
                 .stored = value(ValueType::Binary, {0xFE, 0xFF, 0x80, 0xBF}),
                 .u8 = 0xFE,
                 .u16 = 0xFFFE,
                 .u32 = 0xBF80FFFE,
                 .s8 = -2,
                 .s16 = -2,
                 .s32 = static_cast<std::int32_t>(0xBF80FFFE),
                 .f = std::bit_cast<float>(0xBF80FFFEu),
                 .b = true},
        ReadCase{.name = "EightBytesOnlyFor64BitReads",
                 .stored = value(ValueType::Binary, le64(0xC000000000000000)),
                 .u64 = 0xC000000000000000,
                 .s64 = static_cast<std::int64_t>(0xC000000000000000),
                 .d = -2.0},
        ReadCase{.name = "Qword",
                 .stored = value(ValueType::Qword, le64(42)),
                 .u64 = 42,
                 .s64 = 42,
                 .d = std::bit_cast<double>(std::uint64_t{42})},
        ReadCase{.name = "WrongSizeGivesDefaults", .stored = value(ValueType::Dword, {1, 2})},
        ReadCase{.name = "StringIsNoNumber",
                 .stored = value(ValueType::String, {'1', 0, '2', 0, 0, 0}),
                 .text = u"12"},
        ReadCase{.name = "ExpandStringAsStored",
                 .stored = value(ValueType::ExpandString, {'%', 0, 'X', 0, 'Y', 0, '%', 0, 0, 0}),
                 .text = u"%XY%"},
        ReadCase{.name = "EmptyValueIsEmptyText", .stored = value(ValueType::Binary, {}), .text = u""},
        ReadCase{.name = "BinaryIsNoText",
                 .stored = value(ValueType::Binary, {'a', 0, 0, 0}),
                 .u8 = 'a',
                 .u16 = 'a',
                 .u32 = 'a',
                 .s8 = 'a',
                 .s16 = 'a',
                 .s32 = 'a',
                 .f = std::bit_cast<float>(std::uint32_t{'a'}),
                 .b = true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MappedDataTest, StringReadsTellAndExpandEnvironmentReferences) {
    ScopedEnv env("PELORIN_TEST_FOLDER", "/music");
    // The same text is stored once as an expandable string and once as a plain one, so the two
    // reads can be compared.
    ASSERT_TRUE(m_store.setExpandString(u"", u"Folder", u"%PELORIN_TEST_FOLDER%/out"));
    ASSERT_TRUE(m_store.setString(u"", u"Plain", u"%PELORIN_TEST_FOLDER%"));

    StrBuffer text;
    bool expandable = false;
    // Without Expand::Yes the text comes back as stored, but expandable still reports the stored
    // type.
    m_store.getString(text, u"", u"Folder", u"", &expandable);
    EXPECT_EQ(text.view(), u"%PELORIN_TEST_FOLDER%/out");
    EXPECT_TRUE(expandable);
    m_store.getString(text, u"", u"Folder", u"", &expandable, s::map::Expand::Yes);
    EXPECT_EQ(text.view(), u"/music/out");
    EXPECT_TRUE(expandable);

    // A plain string is never expanded, even when expansion is asked for.
    m_store.getString(text, u"", u"Plain", u"", &expandable, s::map::Expand::Yes);
    EXPECT_EQ(text.view(), u"%PELORIN_TEST_FOLDER%");
    EXPECT_FALSE(expandable);

    // An expansion that does not fit 520 units reads as stored.
    ScopedEnv longEnv("PELORIN_TEST_LONG", std::string(600, 'x'));
    ASSERT_TRUE(m_store.setExpandString(u"", u"Long", u"%PELORIN_TEST_LONG%"));
    m_store.getString(text, u"", u"Long", u"", &expandable, s::map::Expand::Yes);
    EXPECT_EQ(text.view(), u"%PELORIN_TEST_LONG%");

    ASSERT_TRUE(m_store.setS32(u"", u"Number", 5));
    // Preset to true, to show that a read of a non-string clears it instead of leaving it
    // unchanged.
    expandable = true;
    m_store.getString(text, u"", u"Number", u"fallback", &expandable);
    EXPECT_EQ(text.view(), u"fallback");
    EXPECT_FALSE(expandable);
}

TEST_F(MappedDataTest, BooleanOfAStoredInteger) {
    // Any nonzero integer reads as true, negative ones included; 0 reads as false even with a true
    // default.
    m_store.setS32(u"MainWindow\\View", u"EasyDrag", -5);
    EXPECT_TRUE(m_store.getBool(u"MainWindow\\View", u"EasyDrag", false));
    m_store.setS32(u"MainWindow\\View", u"EasyDrag", 0);
    EXPECT_FALSE(m_store.getBool(u"MainWindow\\View", u"EasyDrag", true));
}

TEST_F(MappedDataTest, TopSectionIsTheBaseKey) {
    // Written straight to the base key, so the empty section name must address the base itself.
    // The lower-case "version" shows that value names match without regard to case.
    ASSERT_TRUE(baseKey().setString("Version", std::u16string_view(u"1.02")).has_value());
    StrBuffer text;
    EXPECT_EQ(m_store.getString(text, u"", u"Version", u"0.00").view(), u"1.02");
    EXPECT_TRUE(m_store.hasValue(u"", u"version"));
    EXPECT_TRUE(m_store.findSection(u""));
}

TEST_F(MappedDataTest, SectionsAreKeysBelowTheBase) {
    EXPECT_FALSE(m_store.findSection(u"MainWindow\\View"));
    // Finding a section leaves the base key uncreated as well.
    EXPECT_FALSE(baseKey().exists()); // finding creates nothing
    // Opening creates every missing level of the path.
    EXPECT_TRUE(m_store.openSection(u"MainWindow\\View"));
    EXPECT_TRUE(baseKey().subKey("MainWindow").subKey("View").exists());
    // A forward slash separates sections just as a backslash does.
    EXPECT_TRUE(m_store.findSection(u"MainWindow/View"));

    // Written with slashes and read back with backslashes and a lower-case value name, then
    // checked on the raw nested key as well.
    m_store.setS32(u"MainWindow/ConvertTo2/Mp3", u"Quality", 192000);
    EXPECT_EQ(m_store.getS32(u"MainWindow\\ConvertTo2\\Mp3", u"quality", 0), 192000);
    EXPECT_EQ(baseKey().subKey("MainWindow\\ConvertTo2\\Mp3").getS32("Quality", 0), 192000);

    // Removing a section takes everything below it, while the base itself stays.
    EXPECT_TRUE(m_store.removeSection(u"MainWindow"));
    EXPECT_FALSE(m_store.findSection(u"MainWindow\\ConvertTo2\\Mp3"));
    EXPECT_FALSE(m_store.findSection(u"MainWindow"));
    EXPECT_TRUE(m_store.findSection(u""));
}

TEST_F(MappedDataTest, ValuesAreRemovedAndBytesReadBack) {
    const std::uint8_t data[] = {9, 8, 7};
    m_store.setBytes(u"S", u"Blob", data);
    EXPECT_EQ(m_store.getBytes(u"S", u"Blob"), (std::vector<std::uint8_t>{9, 8, 7}));
    EXPECT_TRUE(m_store.hasValue(u"S", u"BLOB"));
    EXPECT_TRUE(m_store.removeValue(u"S", u"blob"));
    EXPECT_FALSE(m_store.hasValue(u"S", u"Blob"));
    // getBytes gives an empty vector when the value or the whole section is missing.
    EXPECT_TRUE(m_store.getBytes(u"S", u"Blob").empty());
    EXPECT_TRUE(m_store.getBytes(u"Missing", u"Blob").empty());
}

// The store keeps its last section; a change made by anyone else must still
// be seen at once.
TEST_F(MappedDataTest, SeesChangesOfOtherStores) {
    // A second store on the same base stands in for anyone else writing.
    MappedData other(s::reg::Root::CurrentUser, kBase);
    EXPECT_EQ(m_store.getS32(u"S", u"v", -1), -1);
    other.setS32(u"S", u"v", 3);
    EXPECT_EQ(m_store.getS32(u"S", u"v", -1), 3);
    other.removeSection(u"S");
    EXPECT_EQ(m_store.getS32(u"S", u"v", -1), -1);
}

// Counts calls to save() instead of saving, to show when setters call it.
class CountingStore : public MappedData {
public:
    using MappedData::MappedData;
    void save() override { ++saves; }
    int saves = 0;
};

TEST(MappedDataAutoSave, SettersSaveOnlyWhileAutoSaveIsOn) {
    RegistrySandbox sandbox;
    CountingStore store(s::reg::Root::CurrentUser, kBase);
    // Auto-save starts off, so the two writes below call no save.
    EXPECT_FALSE(store.getAutoSave());
    store.setS32(u"S", u"a", 1);
    store.setString(u"S", u"b", u"x");
    // saveIfAutoSave does nothing while auto-save is off.
    store.saveIfAutoSave();
    EXPECT_EQ(store.saves, 0);

    store.setAutoSave(true);
    store.setS32(u"S", u"a", 2);
    store.setBool(u"S", u"c", true);
    store.setDouble(u"S", u"d", 0.5);
    // Each of the three setters saved once.
    EXPECT_EQ(store.saves, 3);
    store.getS32(u"S", u"a", 0); // reads never save
    EXPECT_EQ(store.saves, 3);
    store.saveIfAutoSave();
    // With auto-save on, saveIfAutoSave saves once more.
    EXPECT_EQ(store.saves, 4);
}

// A hive that cannot be opened leaves every read at its default and every
// write refused, without stopping the program.
TEST(MappedDataUnavailable, ReadsDefaultsAndRefusesWrites) {
    platform::test::TempFolder folder;
    const auto blocker = folder.path() / "not-a-folder";
    std::ofstream(blocker) << "x";
    // XDG_CONFIG_HOME points at a plain file, so no folder can be made beneath it. closeHives
    // drops any hive opened earlier, so this test cannot reuse it.
    ScopedEnv env("XDG_CONFIG_HOME", blocker.string());
    registry::closeHives();

    MappedData store(s::reg::Root::CurrentUser, kBase);
    EXPECT_FALSE(store.setS32(u"S", u"v", 1));
    EXPECT_FALSE(store.openSection(u"S"));
    EXPECT_EQ(store.getS32(u"S", u"v", 9), 9);
    StrBuffer text;
    EXPECT_EQ(store.getString(text, u"", u"Language", u"English").view(), u"English");
    // Closes the hives again, so later tests do not keep a hive opened while the variable pointed
    // at the file.
    registry::closeHives();
}

} // namespace
