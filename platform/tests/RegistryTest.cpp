// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Registry.h"

#include "platform/internal/HiveStore.h"
#include "platform/tests/HelperProcess.h"
#include "platform/tests/TestSupport.h"

#include <bit>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <set>
#include <sqlite3.h>
#include <thread>

namespace {

using namespace platform::registry;
using platform::test::Helper;
using platform::test::ScopedEnv;
using platform::test::TempFolder;
using testing::HasSubstr;

namespace fs = std::filesystem;

// Every test gets its own HOME, XDG_CONFIG_HOME and machine folder, so nothing here
// can touch the settings of whoever runs the tests, nor /var/lib.
class RegistryTest : public testing::Test {
protected:
    // m_temp is declared before the ScopedEnv members, so it exists when their initializers call
    // m_temp.path(). closeHives() runs after the variables are set, so the next access resolves
    // hive paths under this test's folders. The destructor closes hives again so the next test's
    // settings take effect.
    RegistryTest()
        : m_home("HOME", (m_temp.path() / "home").string()),
          m_config("XDG_CONFIG_HOME", (m_temp.path() / "config").string()),
          m_machine("LXREG_MACHINE_DIR", (m_temp.path() / "machine").string()) {
        closeHives();
    }
    ~RegistryTest() override { closeHives(); }

    // Where the CurrentUser hive must land when XDG_CONFIG_HOME is temp/config.
    fs::path userFile() const { return m_temp.path() / "config" / "lxreg" / "HKEY_CURRENT_USER.sqlite3"; }
    static Key key(std::string_view path = "Software\\Zelk\\Test") { return Key(Hive::CurrentUser, path); }

    // Declaration order matters: members are destroyed in reverse, so the variables are restored
    // before the temporary folder goes away.
    TempFolder m_temp;
    ScopedEnv m_home;
    ScopedEnv m_config;
    ScopedEnv m_machine;
};

// Collects the copies of a damaged hive moved aside as "<name>.corrupt-…". Names ending in "-wal"
// are skipped, so a log moved alongside a copy is not counted as a second copy.
std::vector<fs::path> setAsideFiles(const fs::path& file) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const auto name = entry.path().filename().string();
        if (name.starts_with(file.filename().string() + ".corrupt-") && !name.ends_with("-wal"))
            found.push_back(entry.path());
    }
    return found;
}

std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads the whole file as bytes; a file that cannot be opened gives an empty string.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFile(const fs::path& path, const std::string& bytes) {
    // trunc drops the old contents, so a shorter damaged version leaves no tail of the good file
    // behind.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// What each typed read makes of one stored value; nullopt: the reader's default.
struct ReadCase {
    const char* name;
    // nullopt writes nothing, as in the Missing case.
    std::optional<Value> stored;
    // For this and every typed expectation below, nullopt means the read must return the fallback
    // that expectRead passes.
    std::optional<std::uint32_t> u32 = {};

    void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.name; }
    std::optional<std::int32_t> s32 = {};
    std::optional<std::uint8_t> u8 = {};
    std::optional<std::int16_t> s16 = {};
    std::optional<bool> boolean = {};
    std::optional<float> f32 = {};
    std::optional<std::uint64_t> u64 = {};
    std::optional<std::int64_t> s64 = {};
    std::optional<double> f64 = {};
    std::optional<std::u16string> text = {};
};

class ReadRules : public RegistryTest, public testing::WithParamInterface<ReadCase> {};

// Calls read with a fallback and expects either the case's value or that same fallback back. The
// fallbacks in the test, such as 0xDEADBEEF, are unlikely to come from the stored bytes, so
// getting the default can be told apart from a real read.
template <class T, class Read>
void expectRead(const char* what, const std::optional<T>& expected, T fallback, Read read) {
    // Floating-point values are compared by their bits: some cases read NaNs.
    const auto bits = [](T value) {
        // Floats compare as their uint32 bits and doubles as their uint64 bits, because a NaN
        // never equals itself even when the bits match.
        if constexpr (std::is_floating_point_v<T>)
            return std::bit_cast<std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>(value);
        else
            return value;
    };
    if (expected) {
        EXPECT_EQ(bits(read(fallback)), bits(*expected)) << what;
    } else {
        EXPECT_EQ(bits(read(fallback)), bits(fallback)) << what << " should give the default";
    }
}

TEST_P(ReadRules, TypedReadsApplyTheSizeRules) {
    const ReadCase& c = GetParam();
    const Key k = key();
    // Only the Missing case skips the write.
    if (c.stored) {
        ASSERT_TRUE(k.setValue("v", c.stored->type, c.stored->data));
    }

    expectRead<std::uint32_t>("getU32", c.u32, 0xDEADBEEF, [&](auto d) { return k.getU32("v", d); });
    expectRead<std::int32_t>("getS32", c.s32, -7, [&](auto d) { return k.getS32("v", d); });
    expectRead<std::uint8_t>("getU8", c.u8, 0xAB, [&](auto d) { return k.getU8("v", d); });
    expectRead<std::int16_t>("getS16", c.s16, -1234, [&](auto d) { return k.getS16("v", d); });
    // getBool is checked with both defaults: an unfitting value must echo whichever default is
    // given, and a fitting one must ignore it.
    expectRead<bool>("getBool(true)", c.boolean, true, [&](auto d) { return k.getBool("v", d); });
    expectRead<bool>("getBool(false)", c.boolean, false, [&](auto d) { return k.getBool("v", d); });
    expectRead<float>("getFloat", c.f32, 0.125f, [&](auto d) { return k.getFloat("v", d); });
    expectRead<std::uint64_t>("getU64", c.u64, 0xFEEDFACECAFEBEEF, [&](auto d) { return k.getU64("v", d); });
    expectRead<std::int64_t>("getS64", c.s64, -77, [&](auto d) { return k.getS64("v", d); });
    expectRead<double>("getDouble", c.f64, 0.375, [&](auto d) { return k.getDouble("v", d); });
    expectRead<std::u16string>("getString", c.text, u"(default)",
                               [&](auto d) { return k.getString("v", d); });
}

// Encodes the text with encodeString; per the WriteLayout cases, this gives UTF-16LE with a
// terminating NUL unit.
Value stringValue(ValueType type, std::u16string_view text) {
    return {type, encodeString(text)};
}

// Any four stored bytes, of any type, feed the reads of 32 bits or fewer, and smaller integers
// take the low bytes. For example, {0x01, 0x80, 0xFF, 0xFF} reads as u32 0xFFFF8001, as s16 -32767
// from 0x8001, and as u8 0x01. Eight bytes feed only the 64-bit reads. Three bytes fit no number
// and no string. String reads stop at the first NUL unit and drop an odd trailing byte.
INSTANTIATE_TEST_SUITE_P(
    Registry, ReadRules,
    testing::Values(
        ReadCase{.name = "Missing", .stored = std::nullopt},
        ReadCase{.name = "DwordFive",
                 .stored = Value{ValueType::Dword, {5, 0, 0, 0}},
                 .u32 = 5,
                 .s32 = 5,
                 .u8 = 5,
                 .s16 = 5,
                 .boolean = true,
                 .f32 = std::bit_cast<float>(5u)},
        ReadCase{.name = "DwordZeroIsFalse",
                 .stored = Value{ValueType::Dword, {0, 0, 0, 0}},
                 .u32 = 0,
                 .s32 = 0,
                 .u8 = 0,
                 .s16 = 0,
                 .boolean = false,
                 .f32 = 0.0f},
        ReadCase{.name = "SmallerIntegersTakeTheLowBits",
                 .stored = Value{ValueType::Dword, {0x01, 0x80, 0xFF, 0xFF}},
                 .u32 = 0xFFFF8001,
                 .s32 = -32767,
                 .u8 = 0x01,
                 .s16 = -32767,
                 .boolean = true,
                 .f32 = std::bit_cast<float>(0xFFFF8001u)},
        ReadCase{.name = "FourBinaryBytesReadAsDword",
                 .stored = Value{ValueType::Binary, {42, 0, 0, 0}},
                 .u32 = 42,
                 .s32 = 42,
                 .u8 = 42,
                 .s16 = 42,
                 .boolean = true,
                 .f32 = std::bit_cast<float>(42u)},
        ReadCase{.name = "FloatBitsReadAsFloat",
                 .stored = Value{ValueType::Binary, {0, 0, 0xC0, 0x3F}},
                 .u32 = 0x3FC00000,
                 .s32 = 0x3FC00000,
                 .u8 = 0,
                 .s16 = 0,
                 .boolean = true,
                 .f32 = 1.5f},
        // Four bytes of any type count: a one-letter string with its NUL is a number.
        ReadCase{.name = "OneLetterStringIsFourBytes",
                 .stored = stringValue(ValueType::String, u"1"),
                 .u32 = 0x31,
                 .s32 = 0x31,
                 .u8 = 0x31,
                 .s16 = 0x31,
                 .boolean = true,
                 .f32 = std::bit_cast<float>(0x31u),
                 .text = u"1"},
        ReadCase{
            .name = "LongerStringIsNoNumber", .stored = stringValue(ValueType::String, u"on"), .text = u"on"},
        ReadCase{.name = "EightBytesAreSixtyFourBits",
                 .stored = Value{ValueType::Binary, {0, 0, 0, 0, 0, 0, 0x04, 0x40}},
                 .u64 = 0x4004000000000000,
                 .s64 = 0x4004000000000000,
                 .f64 = 2.5},
        ReadCase{.name = "QwordType",
                 .stored = Value{ValueType::Qword, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
                 .u64 = 0xFFFFFFFFFFFFFFFE,
                 .s64 = -2,
                 .f64 = std::bit_cast<double>(0xFFFFFFFFFFFFFFFEull)},
        ReadCase{.name = "ThreeBytesFitNothing", .stored = Value{ValueType::Binary, {1, 2, 3}}},
        ReadCase{.name = "EmptyValueIsEmptyString", .stored = Value{ValueType::Binary, {}}, .text = u""},
        ReadCase{.name = "StringStopsAtItsNul",
                 .stored = Value{ValueType::String, {'a', 0, 0, 0, 'b', 0, 0, 0, 0, 0}},
                 .text = u"a"},
        ReadCase{.name = "StringWithoutNul",
                 .stored = Value{ValueType::String, {'o', 0, 'k', 0, '!', 0}},
                 .text = u"ok!"},
        ReadCase{.name = "OddByteIsDropped", .stored = Value{ValueType::String, {'o', 0, 'k'}}, .text = u"o"},
        ReadCase{.name = "ExpandStringReadsAsStored",
                 .stored = stringValue(ValueType::ExpandString, u"%HOME%/x"),
                 .text = u"%HOME%/x"},
        ReadCase{.name = "NonBmpText",
                 .stored = stringValue(ValueType::String, u"\U0001F3B5 宋体"),
                 .text = u"\U0001F3B5 宋体"}),
    [](const auto& info) { return std::string(info.param.name); });

// write performs one typed write on the key; stored is the type and bytes it must leave behind.
struct WriteCase {
    const char* name;
    std::function<Result(const Key&)> write;
    Value stored;
};

// Lets gtest print the case by name instead of trying to print the std::function.
void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class WriteLayout : public RegistryTest, public testing::WithParamInterface<WriteCase> {};

TEST_P(WriteLayout, StoresTypeAndLittleEndianBytes) {
    const Key k = key();
    ASSERT_TRUE(GetParam().write(k));
    // value() returns the raw type and bytes, not a typed reading.
    const auto stored = k.value("v");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, GetParam().stored);
}

// Integers up to 32 bits are stored as Dword, little-endian and sign-extended, so setS8(-2) gives
// FE FF FF FF. 64-bit integers and both floating-point types are stored as Binary: 1.0f becomes 00
// 00 80 3F. Strings are UTF-16LE plus a NUL unit: "宋" (U+5B8B) becomes 8B 5B 00 00. An unknown
// type number, 7, is kept as given.
INSTANTIATE_TEST_SUITE_P(
    Registry, WriteLayout,
    testing::Values(
        WriteCase{"U8", [](const Key& k) { return k.setU8("v", 200); }, {ValueType::Dword, {200, 0, 0, 0}}},
        WriteCase{"S8SignExtends",
                  [](const Key& k) { return k.setS8("v", -2); },
                  {ValueType::Dword, {0xFE, 0xFF, 0xFF, 0xFF}}},
        WriteCase{"U16",
                  [](const Key& k) { return k.setU16("v", 0xBEEF); },
                  {ValueType::Dword, {0xEF, 0xBE, 0, 0}}},
        WriteCase{"S16SignExtends",
                  [](const Key& k) { return k.setS16("v", -3); },
                  {ValueType::Dword, {0xFD, 0xFF, 0xFF, 0xFF}}},
        WriteCase{"U32",
                  [](const Key& k) { return k.setU32("v", 0x12345678); },
                  {ValueType::Dword, {0x78, 0x56, 0x34, 0x12}}},
        WriteCase{"S32",
                  [](const Key& k) { return k.setS32("v", -1); },
                  {ValueType::Dword, {0xFF, 0xFF, 0xFF, 0xFF}}},
        WriteCase{
            "BoolTrue", [](const Key& k) { return k.setBool("v", true); }, {ValueType::Dword, {1, 0, 0, 0}}},
        WriteCase{"BoolFalse",
                  [](const Key& k) { return k.setBool("v", false); },
                  {ValueType::Dword, {0, 0, 0, 0}}},
        WriteCase{"U64IsBinary",
                  [](const Key& k) { return k.setU64("v", 0x0102030405060708); },
                  {ValueType::Binary, {8, 7, 6, 5, 4, 3, 2, 1}}},
        WriteCase{"S64IsBinary",
                  [](const Key& k) { return k.setS64("v", -2); },
                  {ValueType::Binary, {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
        WriteCase{"FloatIsFourBinaryBytes",
                  [](const Key& k) { return k.setFloat("v", 1.0f); },
                  {ValueType::Binary, {0, 0, 0x80, 0x3F}}},
        WriteCase{"DoubleIsEightBinaryBytes",
                  [](const Key& k) { return k.setDouble("v", -2.0); },
                  {ValueType::Binary, {0, 0, 0, 0, 0, 0, 0, 0xC0}}},
        WriteCase{"StringWithNul",
                  [](const Key& k) { return k.setString("v", u"Aé"); },
                  {ValueType::String, {'A', 0, 0xE9, 0, 0, 0}}},
        WriteCase{"Utf8StringAsUtf16",
                  [](const Key& k) { return k.setString("v", "宋"); },
                  {ValueType::String, {0x8B, 0x5B, 0, 0}}},
        WriteCase{"EmptyStringIsItsNul",
                  [](const Key& k) { return k.setString("v", u""); },
                  {ValueType::String, {0, 0}}},
        WriteCase{"ExpandString",
                  [](const Key& k) { return k.setExpandString("v", u"%A%"); },
                  {ValueType::ExpandString, {'%', 0, 'A', 0, '%', 0, 0, 0}}},
        WriteCase{"Bytes",
                  [](const Key& k) {
                      return k.setBytes("v", Bytes{1, 2, 3});
                  },
                  {ValueType::Binary, {1, 2, 3}}},
        WriteCase{"NoBytes", [](const Key& k) { return k.setBytes("v", Bytes{}); }, {ValueType::Binary, {}}},
        WriteCase{"OtherTypeNumberKept",
                  [](const Key& k) { return k.setValue("v", static_cast<ValueType>(7), Bytes{9}); },
                  {static_cast<ValueType>(7), {9}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, TypedValuesRoundTripAtTheirLimits) {
    const Key k = key();
    // Each limit is written and then read back below, so sign extension and the full 64-bit range
    // must both survive the storage layout.
    ASSERT_TRUE(k.setS8("s8", -128));
    ASSERT_TRUE(k.setS16("s16", -32768));
    ASSERT_TRUE(k.setS32("s32", INT32_MIN));
    ASSERT_TRUE(k.setU64("u64", UINT64_MAX));
    ASSERT_TRUE(k.setS64("s64", INT64_MIN));
    ASSERT_TRUE(k.setDouble("double", -1e300));
    ASSERT_TRUE(k.setFloat("float", 3.25f));
    ASSERT_TRUE(k.setString("text", "Grüße, 宋体 \U0001F3B5"));
    EXPECT_EQ(k.getS8("s8", 0), -128);
    EXPECT_EQ(k.getS16("s16", 0), -32768);
    EXPECT_EQ(k.getS32("s32", 0), INT32_MIN);
    EXPECT_EQ(k.getU64("u64", 0), UINT64_MAX);
    EXPECT_EQ(k.getS64("s64", 0), INT64_MIN);
    EXPECT_EQ(k.getDouble("double", 0), -1e300);
    EXPECT_EQ(k.getFloat("float", 0), 3.25f);
    EXPECT_EQ(k.getStringUtf8("text", ""), "Grüße, 宋体 \U0001F3B5");
    // getBytes on a missing value gives an empty Bytes, not an error.
    EXPECT_EQ(k.getBytes("missing"), Bytes{});
    EXPECT_EQ(k.getStringUtf8("missing", "default"), "default");

    ASSERT_TRUE(k.setS32("s32", 5)); // overwriting changes type and size as needed
    ASSERT_TRUE(k.setString("s32", u"five"));
    // "five" plus its NUL is ten bytes, which no 32-bit read fits, so the default -1 comes back.
    EXPECT_EQ(k.getS32("s32", -1), -1);
    EXPECT_EQ(k.getString("s32", u""), u"five");
}

TEST_F(RegistryTest, ExpandStringsExpandOnlyWhenAskedAndSayTheyWereExpandable) {
    // The variable is set only for this test.
    ScopedEnv music("LXREG_TEST_MUSIC", "/data/Musik");
    const Key k = key();
    ASSERT_TRUE(k.setExpandString("path", u"%LXREG_TEST_MUSIC%/out"));
    ASSERT_TRUE(k.setString("plain", u"%LXREG_TEST_MUSIC%/out"));

    // Without Expand::Yes, references stay as stored; expandable still reports that the stored
    // type was ExpandString.
    auto read = k.readString("path");
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, u"%LXREG_TEST_MUSIC%/out");
    EXPECT_TRUE(read->expandable);

    read = k.readString("path", Expand::Yes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, u"/data/Musik/out");
    EXPECT_TRUE(read->expandable);
    EXPECT_EQ(k.getStringUtf8("path", "", Expand::Yes), "/data/Musik/out");

    // A plain String value is not expanded even when asked, and is reported as not expandable.
    read = k.readString("plain", Expand::Yes);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->text, u"%LXREG_TEST_MUSIC%/out");
    EXPECT_FALSE(read->expandable);

    ASSERT_TRUE(k.setDword("number", 1));
    // Unlike the getString readers, readString gives nothing rather than a default, both for a
    // non-string value and for a missing one.
    EXPECT_FALSE(k.readString("number"));
    EXPECT_FALSE(k.readString("missing"));
}

TEST_F(RegistryTest, ExpansionBeyondTheLimitReadsAsStored) {
    // 520 units with the terminating NUL: 519 characters of text fit, 520 do not.
    ScopedEnv fits("LXREG_TEST_FITS", std::string(515, 'x'));
    ScopedEnv tooLong("LXREG_TEST_TOO_LONG", std::string(516, 'x'));
    const Key k = key();
    ASSERT_TRUE(k.setExpandString("fits", u"%LXREG_TEST_FITS%/a/b"));
    ASSERT_TRUE(k.setExpandString("long", u"%LXREG_TEST_TOO_LONG%/a/b"));
    EXPECT_EQ(k.getString("fits", u"", Expand::Yes), std::u16string(515, u'x') + u"/a/b");
    EXPECT_EQ(k.getString("long", u"", Expand::Yes), u"%LXREG_TEST_TOO_LONG%/a/b");
}

struct ExpandCase {
    const char* name;
    std::u16string text;
    // nullopt means expandEnvironment must report that the result did not fit.
    std::optional<std::u16string> expanded;
};

void PrintTo(const ExpandCase& c, std::ostream* out) {
    *out << c.name;
}

// No RegistryTest fixture: expanding only reads the environment and needs no hive folders.
class ExpandEnvironment : public testing::TestWithParam<ExpandCase> {};

TEST_P(ExpandEnvironment, ReplacesKnownReferences) {
    ScopedEnv a("LXREG_A", "alpha");
    ScopedEnv wide("LXREG_WIDE", "Grüße");
    ScopedEnv empty("LXREG_EMPTY", "");
    // nullopt removes the variable for the test, so the reference to it is unknown.
    ScopedEnv unset("LXREG_UNSET", std::nullopt);
    EXPECT_EQ(expandEnvironment(GetParam().text), GetParam().expanded);
}

// An unknown reference stays as written, and scanning resumes at its closing percent. So in
// "%LXREG_UNSET%LXREG_A%", the first name is kept as "%LXREG_UNSET" and the next percent opens
// "%LXREG_A%", giving "%LXREG_UNSETalpha". Lone and doubled percents stay. 519 units fit, and 520
// give nullopt.
INSTANTIATE_TEST_SUITE_P(
    Registry, ExpandEnvironment,
    testing::Values(ExpandCase{"NoReference", u"plain text", u"plain text"},
                    ExpandCase{"One", u"[%LXREG_A%]", u"[alpha]"},
                    ExpandCase{"Two", u"%LXREG_A%%LXREG_WIDE%", u"alphaGrüße"},
                    ExpandCase{"EmptyValue", u"a%LXREG_EMPTY%b", u"ab"},
                    ExpandCase{"UnknownStays", u"%LXREG_UNSET%/x", u"%LXREG_UNSET%/x"},
                    ExpandCase{"UnknownThenKnown", u"%LXREG_UNSET%LXREG_A%", u"%LXREG_UNSETalpha"},
                    ExpandCase{"LonePercent", u"100% sure", u"100% sure"},
                    ExpandCase{"DoublePercent", u"100%% sure", u"100%% sure"},
                    ExpandCase{"NineteenAndFiveHundred", std::u16string(519, u'y'),
                               std::u16string(519, u'y')},
                    ExpandCase{"FiveHundredTwentyTooLong", std::u16string(520, u'y'), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, KeyNamesIgnoreCaseAndKeepTheirFirstSpelling) {
    // Name matching folds case beyond ASCII (Ä/ä, Ω/ω). Slashes and backslashes both separate
    // parts, and empty parts are ignored, but "Apfel" is a different name from "Äpfel".
    ASSERT_TRUE(key("Software\\Zelk\\Äpfel und Birnen\\Ωmega").create());
    EXPECT_TRUE(key("SOFTWARE/zelk/äPFEL UND bIRNEN/ωMEGA").exists());
    EXPECT_TRUE(key("\\software\\\\ZELK\\").exists());
    EXPECT_FALSE(key("Software\\Zelk\\Apfel und Birnen").exists());

    ASSERT_TRUE(key("software\\ZELK\\zebra").create());
    ASSERT_TRUE(key("SOFTWARE\\zelk\\ÄPFEL UND BIRNEN").create()); // exists already: spelling stays
    // The listing is not in creation order: zebra was created after Äpfel und Birnen but comes
    // first.
    EXPECT_THAT(key("software\\zelk").subKeyNames(), testing::ElementsAre("zebra", "Äpfel und Birnen"));
    // The root key "" lists the top-level key.
    EXPECT_THAT(key("").subKeyNames(), testing::ElementsAre("Software"));
    // path() normalizes the path: separators become backslashes, and leading, trailing and doubled
    // ones are dropped.
    EXPECT_EQ(key("/Software//Zelk/").path(), "Software\\Zelk");
}

TEST_F(RegistryTest, ValueNamesIgnoreCaseAndListInCreationOrder) {
    const Key k = key();
    ASSERT_TRUE(k.setS32("Größe", 1));
    ASSERT_TRUE(k.setS32("", 2)); // the key's default value
    ASSERT_TRUE(k.setS32("Ärger", 3));
    ASSERT_TRUE(k.setS32("GRÖßE", 4)); // the same value: "ß" has no single upper-case unit
    // A different value: "ß" is not folded to "SS", so GROESSE gets a name of its own.
    ASSERT_TRUE(k.setS32("GROESSE", 5));

    EXPECT_EQ(k.getS32("größe", 0), 4);
    EXPECT_EQ(k.getS32("ärger", 0), 3);
    EXPECT_TRUE(k.hasValue("ÄRGER"));
    const auto values = k.values();
    std::vector<std::string> names;
    for (const auto& value : values)
        names.push_back(value.name);
    // Names keep their first spelling and creation order, and the default value lists with an
    // empty name.
    EXPECT_THAT(names, testing::ElementsAre("Größe", "", "Ärger", "GROESSE"));
    // Value 4 came from the write under the spelling "GRÖßE".
    EXPECT_EQ(values[0].value, (Value{ValueType::Dword, {4, 0, 0, 0}}));

    ASSERT_TRUE(k.removeValue("ÄRGER"));
    EXPECT_FALSE(k.hasValue("Ärger"));
    // Removing a removed value, or a value of a key that does not exist, reports NotFound.
    EXPECT_EQ(k.removeValue("Ärger").error(), Error::NotFound);
    EXPECT_EQ(key("Software\\Nowhere").removeValue("x").error(), Error::NotFound);
    EXPECT_EQ(k.value("nothing").error(), Error::NotFound);
}

TEST_F(RegistryTest, NamesWithNulAreRefused) {
    // The length 3 keeps the embedded NUL; without it, the constructor would stop at the NUL.
    const std::string withNul("a\0b", 3);
    EXPECT_EQ(key().setS32(withNul, 1).error(), Error::InvalidArgument);
    EXPECT_EQ(key(withNul).create().error(), Error::InvalidArgument);
    EXPECT_EQ(key().subKey(withNul).setS32("x", 1).error(), Error::InvalidArgument);
    // The refused create leaves no partial key behind.
    EXPECT_FALSE(key("a").exists());
}

TEST_F(RegistryTest, SettingAValueCreatesItsKeyChain) {
    const Key k = key("Software\\Tarvost\\STRIMMO");
    EXPECT_FALSE(k.exists());
    // Reading a missing key gives the default.
    EXPECT_EQ(k.getStringUtf8("Last Directory", ""), "");
    ASSERT_TRUE(k.setString("Last Directory", "/home/me/Música/"));
    // One setString created the whole chain of parents, up to the root.
    EXPECT_TRUE(key("Software\\Tarvost").exists());
    EXPECT_EQ(k.getStringUtf8("Last Directory", ""), "/home/me/Música/");
    EXPECT_TRUE(key("").exists());
}

TEST_F(RegistryTest, RemovingAKeyTakesItsSubKeysAndValuesOnly) {
    // The siblings' names begin with "B" followed by punctuation or a letter, so removing "A\\B"
    // must match the whole name, not a prefix. "A\\Bx\\Y" lands under the existing "BX" key,
    // because case is ignored.
    for (const char* path : {"A\\B", "A\\B\\C\\D", "A\\B!", "A\\B[", "A\\B]", "A\\BX", "A\\Bx\\Y"})
        ASSERT_TRUE(key(path).setS32("v", 1)) << path;
    ASSERT_TRUE(key("A").setS32("v", 1));

    // A differently cased path still names the key to remove.
    ASSERT_TRUE(key("a\\b").remove());
    EXPECT_FALSE(key("A\\B").exists());
    EXPECT_FALSE(key("A\\B\\C").exists());
    EXPECT_FALSE(key("A\\B\\C\\D").hasValue("v"));
    EXPECT_FALSE(key("A\\B").hasValue("v"));
    for (const char* path : {"A", "A\\B!", "A\\B[", "A\\B]", "A\\BX", "A\\BX\\Y"}) {
        EXPECT_TRUE(key(path).exists()) << path;
        EXPECT_EQ(key(path).getS32("v", 0), 1) << path;
    }
    // Four siblings remain, and "BX" keeps its first spelling.
    EXPECT_THAT(key("A").subKeyNames(), testing::ElementsAre("B!", "BX", "B[", "B]"));

    // Setting a value again after the removal starts from an empty key.
    ASSERT_TRUE(key("A\\B").setS32("w", 2));
    EXPECT_FALSE(key("A\\B").hasValue("v"));
    EXPECT_FALSE(key("A\\B\\C").exists());

    EXPECT_EQ(key("A\\Nothing").remove().error(), Error::NotFound);
    // The root cannot be removed, whether it is named "" or "/".
    EXPECT_EQ(key("").remove().error(), Error::InvalidArgument);
    EXPECT_EQ(key("/").remove().error(), Error::InvalidArgument);
}

// Lookup ignores case, but accepts only a full hive name: no trailing path and no abbreviation.
TEST(RegistryHiveNames, NamesAndLookup) {
    EXPECT_EQ(hiveName(Hive::LocalMachine), "HKEY_LOCAL_MACHINE");
    EXPECT_EQ(hiveFromName("HKEY_CLASSES_ROOT"), Hive::ClassesRoot);
    EXPECT_EQ(hiveFromName("hkey_users"), Hive::Users);
    EXPECT_EQ(hiveFromName("HKEY_CURRENT_CONFIG"), Hive::CurrentConfig);
    EXPECT_EQ(hiveFromName("HKEY_CURRENT_USER"), Hive::CurrentUser);
    EXPECT_EQ(hiveFromName("HKEY_LOCAL_MACHINE\\Software"), std::nullopt);
    EXPECT_EQ(hiveFromName("HKLM"), std::nullopt);
}

TEST_F(RegistryTest, CurrentUserLivesUnderXdgConfigHome) {
    EXPECT_EQ(hiveFile(Hive::CurrentUser), userFile());
    ASSERT_TRUE(key().setS32("v", 1));
    EXPECT_TRUE(fs::is_regular_file(userFile()));
    // The hive folder is created with owner-only access (0700).
    EXPECT_EQ(fs::status(userFile().parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(RegistryTest, CurrentUserFallsBackToHomeConfig) {
    ScopedEnv relative("XDG_CONFIG_HOME", "relative/config"); // not absolute: ignored
    // closeHives() makes the next access resolve the path again under the changed variable.
    closeHives();
    EXPECT_EQ(hiveFile(Hive::CurrentUser), m_temp.path() / "home/.config/lxreg/HKEY_CURRENT_USER.sqlite3");
    ScopedEnv none("XDG_CONFIG_HOME", std::nullopt);
    closeHives();
    EXPECT_EQ(hiveFile(Hive::CurrentUser), m_temp.path() / "home/.config/lxreg/HKEY_CURRENT_USER.sqlite3");
    ASSERT_TRUE(key().setS32("v", 1));
    EXPECT_TRUE(fs::is_regular_file(m_temp.path() / "home/.config/lxreg/HKEY_CURRENT_USER.sqlite3"));
}

TEST_F(RegistryTest, MachineHivesLiveInTheMachineFolderEachInItsOwnFile) {
    // Each machine hive gets its own file, and the values written to the machine hives stay out of
    // CurrentUser.
    for (const Hive hive : {Hive::LocalMachine, Hive::ClassesRoot, Hive::Users, Hive::CurrentConfig}) {
        const auto file = m_temp.path() / "machine" / (std::string(hiveName(hive)) + ".sqlite3");
        EXPECT_EQ(hiveFile(hive), file);
        ASSERT_TRUE(Key(hive, "Software\\Tarvost").setString("Owner", hiveName(hive)));
        EXPECT_TRUE(fs::is_regular_file(file));
    }
    for (const Hive hive : {Hive::LocalMachine, Hive::ClassesRoot, Hive::Users, Hive::CurrentConfig})
        EXPECT_EQ(Key(hive, "Software\\Tarvost").getStringUtf8("Owner", ""), hiveName(hive));
    EXPECT_FALSE(key("Software\\Tarvost").exists());
}

TEST_F(RegistryTest, MachineHiveFallsBackToTheUserFolderWhenItsFolderCannotBeMade) {
    writeFile(m_temp.path() / "plain-file", "x");
    // The machine folder would lie under a regular file, so it cannot be created, and the hive
    // falls back to the user's config folder.
    ScopedEnv machine("LXREG_MACHINE_DIR", (m_temp.path() / "plain-file" / "lxreg").string());
    closeHives();
    const auto fallback = m_temp.path() / "config/lxreg/HKEY_LOCAL_MACHINE.sqlite3";
    EXPECT_EQ(hiveFile(Hive::LocalMachine), fallback);
    ASSERT_TRUE(Key(Hive::LocalMachine, "Software\\Tarvost\\STRIMMO").setS32("Last PosX", 10));
    EXPECT_EQ(Key(Hive::LocalMachine, "Software\\Tarvost\\STRIMMO").getS32("Last PosX", 0), 10);
    EXPECT_TRUE(fs::is_regular_file(fallback));
    EXPECT_FALSE(key("Software\\Tarvost\\STRIMMO").exists()); // still a hive of its own
}

TEST_F(RegistryTest, MachineHiveFallsBackWhenItsFileIsNoFile) {
    // A directory in place of the hive file triggers the same fallback.
    fs::create_directories(m_temp.path() / "machine" / "HKEY_LOCAL_MACHINE.sqlite3");
    EXPECT_EQ(hiveFile(Hive::LocalMachine), m_temp.path() / "config/lxreg/HKEY_LOCAL_MACHINE.sqlite3");
}

struct DamageCase {
    const char* name;
    // Each case turns the bytes of a good hive into a damaged version.
    std::function<std::string(const std::string&)> damage; // good file bytes -> damaged bytes
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DamagedHive : public RegistryTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedHive, ReadsAsDefaultsIsMovedAsideAndStartsFresh) {
    const Key k = key();
    // Fifty subkeys with 200-byte texts spread the file over several pages, so the truncations cut
    // real data.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(k.subKey("sub" + std::to_string(i)).setString("text", std::string(200, 'x')));
    ASSERT_TRUE(k.setS32("number", 42));
    closeHives();
    // The file is damaged only after closeHives(), so no open connection still holds it.
    const std::string damaged = GetParam().damage(readFile(userFile()));
    writeFile(userFile(), damaged);

    testing::internal::CaptureStderr();
    // The first access meets the damage. It returns the default and finds a fresh, empty hive.
    EXPECT_EQ(k.getS32("number", -1), -1);
    EXPECT_FALSE(k.exists());
    const std::string diagnostic = testing::internal::GetCapturedStderr();

    const auto aside = setAsideFiles(userFile());
    ASSERT_EQ(aside.size(), 1u);
    EXPECT_EQ(readFile(aside[0]), damaged); // kept byte for byte, never rewritten
    // Exactly one diagnostic line for the whole episode.
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_THAT(diagnostic, HasSubstr("damaged"));
    EXPECT_THAT(diagnostic, HasSubstr(userFile().string()));
    EXPECT_THAT(diagnostic, HasSubstr(aside[0].string()));

    // The fresh hive works, says nothing more, and survives reopening.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(k.setS32("number", 7));
    closeHives();
    EXPECT_EQ(k.getS32("number", -1), 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// The cases cut the file in half, to the first 4096 bytes, or to 60 bytes, inside SQLite's
// 100-byte header. Other cases fill it with computed bytes ((i*7919+13)%251, so byte 0 is 13 and
// byte 1 is 151), replace it with a line of text, or keep the first 4096 bytes and fill the rest
// with 0xA5.
INSTANTIATE_TEST_SUITE_P(
    Registry, DamagedHive,
    testing::Values(
        DamageCase{"TruncatedToHalf",
                   [](const std::string& good) { return good.substr(0, good.size() / 2); }},
        DamageCase{"TruncatedToOnePage", [](const std::string& good) { return good.substr(0, 4096); }},
        DamageCase{"TruncatedInsideTheHeader", [](const std::string& good) { return good.substr(0, 60); }},
        DamageCase{"Garbage",
                   [](const std::string& good) {
                       std::string bytes(good.size(), '\0');
                       for (std::size_t i = 0; i < bytes.size(); ++i)
                           bytes[i] = static_cast<char>((i * 7919 + 13) % 251);
                       return bytes;
                   }},
        DamageCase{"TextFile", [](const std::string&) { return std::string("not a database\n"); }},
        DamageCase{"PagesOverwritten",
                   [](const std::string& good) {
                       std::string bytes = good;
                       for (std::size_t i = 4096; i < bytes.size(); ++i)
                           bytes[i] = static_cast<char>(0xA5);
                       return bytes;
                   }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, EachDamageGetsItsOwnSetAsideFile) {
    // Three rounds each write a good value, damage the file with distinct text, and touch the hive
    // again, which must set aside a new copy each time.
    for (int round = 0; round < 3; ++round) {
        ASSERT_TRUE(key().setS32("v", round));
        closeHives();
        writeFile(userFile(), "garbage " + std::to_string(round));
        testing::internal::CaptureStderr();
        EXPECT_EQ(key().getS32("v", -1), -1);
        // The captured output is discarded, which ends this capture so the next round can start
        // one.
        testing::internal::GetCapturedStderr();
    }
    const auto aside = setAsideFiles(userFile());
    ASSERT_EQ(aside.size(), 3u);
    std::set<std::string> contents;
    for (const auto& file : aside)
        contents.insert(readFile(file));
    EXPECT_EQ(contents, (std::set<std::string>{"garbage 0", "garbage 1", "garbage 2"}));
}

TEST_F(RegistryTest, DamageFoundWhileOpenIsSetAsideToo) {
    const Key k = key();
    // 300-byte texts make the file larger than 8192 bytes (checked below), so overwriting past the
    // first page destroys data without touching the header.
    for (int i = 0; i < 50; ++i)
        ASSERT_TRUE(k.subKey("sub" + std::to_string(i)).setString("text", std::string(300, 'x')));
    closeHives();
    ASSERT_EQ(k.subKeyNames().size(), 50u); // the hive is open and checked now
    // Another party overwrites the pages behind the open connection's back.
    std::string bytes = readFile(userFile());
    ASSERT_GT(bytes.size(), 8192u);
    for (std::size_t i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0x5A);
    {
        // Opening with in|out overwrites the existing file in place, without truncating or
        // replacing it.
        std::fstream file(userFile(), std::ios::binary | std::ios::in | std::ios::out);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Another connection's commit makes ours read the pages afresh and meet the damage.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(userFile().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "PRAGMA user_version = 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);

    testing::internal::CaptureStderr();
    // The write still succeeds: the damage is set aside and a fresh hive takes the value.
    ASSERT_TRUE(k.setS32("after", 1));
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_THAT(diagnostic, HasSubstr("damaged (found in use"));
    EXPECT_EQ(setAsideFiles(userFile()).size(), 1u);
    EXPECT_EQ(k.getS32("after", 0), 1);
}

TEST_F(RegistryTest, UnopenableHiveGivesDefaultsAndRefusesWritesWithOneDiagnostic) {
    writeFile(m_temp.path() / "plain-file", "x");
    // The config folder would lie under a regular file, so the CurrentUser hive cannot be opened.
    ScopedEnv config("XDG_CONFIG_HOME", (m_temp.path() / "plain-file" / "config").string());
    closeHives();
    testing::internal::CaptureStderr();
    EXPECT_EQ(key().getS32("v", 9), 9);
    // Every write and value() report Unavailable, while the default-taking readers give their
    // defaults and empty results. All of this must produce only one diagnostic line.
    EXPECT_EQ(key().setS32("v", 1).error(), Error::Unavailable);
    EXPECT_EQ(key().create().error(), Error::Unavailable);
    EXPECT_FALSE(key("").exists());
    EXPECT_TRUE(key().subKeyNames().empty());
    EXPECT_EQ(key().value("v").error(), Error::Unavailable);
    const std::string diagnostic = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_THAT(diagnostic, HasSubstr("HKEY_CURRENT_USER"));
}

TEST_F(RegistryTest, HiveFileThatIsAFolderIsUnavailableNotDamaged) {
    // A directory at the hive path is Unavailable, but it is not damage: nothing is set aside and
    // the directory stays.
    fs::create_directories(userFile());
    testing::internal::CaptureStderr();
    EXPECT_EQ(key().setS32("v", 1).error(), Error::Unavailable);
    EXPECT_EQ(key().getS32("v", 3), 3);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(fs::is_directory(userFile()));
    EXPECT_TRUE(setAsideFiles(userFile()).empty());
}

TEST_F(RegistryTest, ForeignDatabaseIsLeftAlone) {
    fs::create_directories(userFile().parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(userFile().c_str(), &db), SQLITE_OK);
    // A real SQLite file with a "keys" table of another shape must be refused as foreign, not set
    // aside as damaged.
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE keys(something); INSERT INTO keys VALUES(1);", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    testing::internal::CaptureStderr();
    EXPECT_EQ(key().setS32("v", 1).error(), Error::Unavailable);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("not a registry database"));
    EXPECT_TRUE(setAsideFiles(userFile()).empty());
}

struct LockCase {
    const char* name;
    // hold is the kind of lock held on the file; readsStillWork says whether reads pass through
    // that lock.
    platform::test::HiveHold hold;
    bool readsStillWork;
};

void PrintTo(const LockCase& c, std::ostream* out) {
    *out << c.name;
}

class LockedHive : public RegistryTest, public testing::WithParamInterface<LockCase> {};

// The lock is held for the whole test: every access once waited it out (ten seconds
// each), so the accesses together may begin one wait at most.
TEST_P(LockedHive, CostsOneShortWaitAndChangesNothing) {
    ASSERT_TRUE(key().setString("Language", "German"));
    ASSERT_TRUE(key().setS32("Count", 3));
    closeHives();
    const platform::test::HeldHive held(userFile(), GetParam().hold);
    // held() is checked so the test cannot pass without the lock in place.
    ASSERT_TRUE(held.held());

    testing::internal::CaptureStderr();
    // The difference in internal::lockWaits() counts the waits these accesses started.
    const std::size_t waitsBefore = internal::lockWaits();
    const auto language = key().readString("Language");
    // A start as the programs make it: read, store what differs or is missing.
    if (!key().hasValue("Language") || key().getStringUtf8("Language", "") != "Japanese") {
        EXPECT_EQ(key().setString("Language", "Japanese").error(), Error::Unavailable);
    }
    // Forty writes, each refused. Reads give the stored 3 under a writer hold and the default
    // under an exclusive hold.
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(key().setS32("Count", i).error(), Error::Unavailable);
        EXPECT_EQ(key().getS32("Count", -1), GetParam().readsStillWork ? 3 : -1);
    }
    EXPECT_EQ(key("Software\\New").create().error(), Error::Unavailable);
    EXPECT_EQ(key().removeValue("Count").error(), Error::Unavailable);
    const std::size_t waits = internal::lockWaits() - waitsBefore;
    const std::string diagnostic = testing::internal::GetCapturedStderr();

    // About forty-five accesses together may begin at most one wait.
    EXPECT_LE(waits, 1u);
    if (GetParam().readsStillWork) {
        ASSERT_TRUE(language);
        EXPECT_EQ(language->text, u"German");
    } else {
        EXPECT_FALSE(language);
        EXPECT_EQ(key().value("Language").error(), Error::Unavailable); // not "not stored"
    }
    EXPECT_EQ(std::count(diagnostic.begin(), diagnostic.end(), '\n'), 1) << diagnostic;
    EXPECT_THAT(diagnostic, HasSubstr("locked"));
    EXPECT_THAT(diagnostic, HasSubstr(userFile().string()));
}

TEST_P(LockedHive, StaysUnavailableForTheRunAfterTheLockIsGone) {
    ASSERT_TRUE(key().setString("Language", "German"));
    closeHives();
    testing::internal::CaptureStderr();
    {
        const platform::test::HeldHive held(userFile(), GetParam().hold);
        ASSERT_TRUE(held.held());
        EXPECT_FALSE(key().setString("Language", "Japanese"));
    }
    // Values this run read as defaults must not be stored over what is there.
    EXPECT_FALSE(key().setString("Language", "Japanese"));
    // With a writer hold, the earlier read saw "German"; with an exclusive hold, the reader
    // returns the default it was passed.
    EXPECT_EQ(key().getStringUtf8("Language", "Japanese"), GetParam().readsStillWork ? "German" : "Japanese");
    testing::internal::GetCapturedStderr();

    closeHives(); // the next run
    // A fresh run finds the stored value untouched and can write again.
    EXPECT_EQ(key().getStringUtf8("Language", ""), "German");
    EXPECT_TRUE(key().setString("Language", "Japanese"));
}

INSTANTIATE_TEST_SUITE_P(Registry, LockedHive,
                         testing::Values(LockCase{"Writer", platform::test::HiveHold::Writer, true},
                                         LockCase{"Exclusive", platform::test::HiveHold::Exclusive, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(RegistryTest, ReadsLeaveTheFileAsItWas) {
    ASSERT_TRUE(key().setString("Language", "German"));
    ASSERT_TRUE(key("Software\\Zelk\\Test\\View").setS32("Width", 450));
    closeHives();
    const std::string bytes = readFile(userFile());
    // The modification time is checked as well, so even an identical rewrite of the file would be
    // caught.
    const auto changed = fs::last_write_time(userFile());

    EXPECT_EQ(key().getStringUtf8("Language", ""), "German");
    EXPECT_EQ(key("Software\\Zelk\\Test\\View").getS32("Width", 0), 450);
    EXPECT_TRUE(key().exists());
    EXPECT_FALSE(key("Software\\Absent").exists());
    EXPECT_EQ(key().subKeyNames(), std::vector<std::string>{"View"});
    EXPECT_EQ(key().values().size(), 1u);
    // Closing first ensures anything the reads left pending has reached the file before the bytes
    // are compared.
    closeHives();

    EXPECT_EQ(readFile(userFile()), bytes);
    EXPECT_EQ(fs::last_write_time(userFile()), changed);
}

TEST_F(RegistryTest, ReadOnlyFolderGivesDefaultsAndSaysSoOnce) {
    ASSERT_TRUE(key().setString("Language", "German"));
    closeHives();
    const std::string bytes = readFile(userFile());
    // The session may run as another user (see the helper): it may enter, not write.
    for (const fs::path& folder : {m_temp.path(), m_temp.path() / "config"})
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(userFile().parent_path(), fs::perms::owner_read | fs::perms::owner_exec |
                                                  fs::perms::group_read | fs::perms::group_exec |
                                                  fs::perms::others_read | fs::perms::others_exec);
    fs::permissions(userFile(), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

    // The helper runs a session on the key in a child process. All output is read up to end of
    // file before waiting, so the child never blocks on a full pipe.
    Helper session({"session", "Software\\Zelk\\Test"});
    std::vector<std::string> lines;
    while (const auto line = session.readLine())
        lines.push_back(*line);
    EXPECT_EQ(session.wait(), 0);
    // The owner's full access to the hive folder comes back before checks that may stop the test.
    fs::permissions(userFile().parent_path(), fs::perms::owner_all);

    // Its values read as defaults, the one line says why, the writes fail quietly.
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr("HKEY_CURRENT_USER"));
    EXPECT_EQ(lines[1], "(default) 6");
    EXPECT_EQ(readFile(userFile()), bytes);
    // This process still reads the stored value.
    EXPECT_EQ(key().getStringUtf8("Language", ""), "German");
}

TEST_F(RegistryTest, FullDiskKeepsTheValuesAndRefusesChangesQuietly) {
    ASSERT_TRUE(key().setString("Language", "German"));
    ASSERT_EQ(key().getStringUtf8("Language", ""), "German"); // keeps the hive open here

    // No file of the session may grow beyond 4 kB: its log can take no commit.
    Helper session({"session", "Software\\Zelk\\Test", "4096"});
    std::vector<std::string> lines;
    while (const auto line = session.readLine())
        lines.push_back(*line);
    EXPECT_EQ(session.wait(), 0);

    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    EXPECT_THAT(lines[0], HasSubstr("cannot store changes in HKEY_CURRENT_USER"));
    // The test process's value stays, and the session's write of Count never landed.
    EXPECT_EQ(lines[1], "German 6");
    EXPECT_EQ(key().getStringUtf8("Language", ""), "German");
    EXPECT_FALSE(key().hasValue("Count"));
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing) {
    constexpr int kThreads = 4;
    constexpr int kValues = 50;
    {
        // The jthreads join when the block ends, so the final checks run after every thread has
        // finished.
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([t] {
                for (int i = 0; i < kValues; ++i) {
                    const Key k = key("Software\\Threads\\T" + std::to_string(t));
                    // Each value encodes its thread and index as t*1000+i, so thread 2's value 7
                    // is 2007, and a write landing under another thread's key would be caught.
                    EXPECT_TRUE(k.setS32("v" + std::to_string(i), t * 1000 + i));
                    EXPECT_EQ(k.getS32("v" + std::to_string(i), -1), t * 1000 + i);
                }
            });
    }
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kValues; ++i)
            EXPECT_EQ(key("Software\\Threads\\T" + std::to_string(t)).getS32("v" + std::to_string(i), -1),
                      t * 1000 + i);
}

TEST_F(RegistryTest, TwoProcessesWritingAtOnceLoseNothing) {
    constexpr int kCount = 150;
    // Both start on a hive that does not exist yet, so they also race to create it.
    Helper first({"write-many", "Software\\Shared", "first", std::to_string(kCount)});
    // Both children are spawned before either is waited on, so their writes overlap.
    Helper second({"write-many", "Software\\Shared", "second", std::to_string(kCount)});
    ASSERT_EQ(first.wait(), 0);
    ASSERT_EQ(second.wait(), 0);
    const Key k = key("Software\\Shared");
    // Exactly 300 values: none lost and none doubled.
    EXPECT_EQ(k.values().size(), 2u * kCount);
    for (int i = 0; i < kCount; ++i) {
        EXPECT_EQ(k.getS32("first" + std::to_string(i), -1), i);
        EXPECT_EQ(k.getS32("second" + std::to_string(i), -1), i);
    }
}

// Byte i is index*31+i cut to 8 bits: for index 1, the bytes run 31, 32, 33 and so on. Each index
// gets a different 9000-byte pattern, so mixed-up values are caught.
Bytes burstPattern(int index) {
    Bytes bytes(9000);
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(index * 31 + static_cast<int>(i));
    return bytes;
}

TEST_F(RegistryTest, KilledWriterLosesNoCommittedValue) {
    ASSERT_TRUE(key("Software\\Burst").setString("before", u"kept"));
    int lastCommitted = -1;
    {
        Helper writer({"burst", "Software\\Burst"});
        // The writer prints each index once committed. Reading until at least 120 ensures many
        // commits before the kill.
        while (lastCommitted < 120) {
            const auto line = writer.readLine();
            ASSERT_TRUE(line) << "the writer stopped early";
            lastCommitted = std::stoi(*line);
        }
        writer.kill(SIGKILL);
        // A child killed by SIGKILL reports 128 + 9.
        EXPECT_EQ(writer.wait(), 128 + SIGKILL);
        // Lines already in the pipe stay readable after the child has died, so lastCommitted ends
        // at the last confirmed index.
        while (const auto line = writer.readLine())
            lastCommitted = std::stoi(*line);
    }

    // The file opens cleanly, without the log's recovery finding damage.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(userFile().c_str(), &db), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    // integrity_check returns a single row "ok" when it finds no damage.
    ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(db);

    // closeHives() makes the registry open the file afresh, after the killed writer.
    closeHives();
    testing::internal::CaptureStderr();
    const Key k = key("Software\\Burst");
    EXPECT_EQ(k.getString("before", u""), u"kept");
    // For every confirmed index, the number n<i> and its pattern b<i> must both be present.
    for (int i = 0; i <= lastCommitted; ++i) {
        ASSERT_EQ(k.getS32("n" + std::to_string(i), -1), i);
        ASSERT_EQ(k.getBytes("b" + std::to_string(i)), burstPattern(i)) << i;
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // No diagnostic and no set-aside copy: the kill left no damage.
    EXPECT_TRUE(setAsideFiles(userFile()).empty());
}

} // namespace
