// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/Array.h"

#include "pelorin/base/CollectionInputStream.h"
#include "pelorin/base/Comparators.h"
#include "pelorin/base/Growth.h"
#include "pelorin/base/Md5.h"
#include "pelorin/base/ObjLocker.h"
#include "pelorin/base/StrArray.h"
#include "pelorin/base/StrBuffer.h"
#include "pelorin/base/tests/CaseName.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using s::test::PrintTo;

using s::col::ArrayP;
using s::col::ArrayS08;
using s::col::ArrayU08;
using s::col::ArrayU32;
using s::col::Direction;

// One row of the growth table: a current capacity and the capacity growthStep must return for it.
// The name becomes the case label through PrintTo and the name generator.
struct GrowthCase {
    const char* name;
    std::size_t capacity;
    std::size_t next;
};

class GrowthStep : public testing::TestWithParam<GrowthCase> {};

// Read together, the rows give the bands. Below 100 the step jumps to 100. From 100 up to ten
// million it triples (9,999,999 gives 29,999,997). From ten million up to fifty million it
// doubles. From fifty million up to a hundred million it adds half (50,000,000 gives 75,000,000).
// From a hundred million it adds a fifth (1,000,000,000 gives 1,200,000,000). Near the top the
// result clamps to the size_t maximum instead of wrapping.
TEST_P(GrowthStep, FollowsTheFactorForTheCurrentSize) {
    EXPECT_EQ(s::col::growthStep(GetParam().capacity), GetParam().next);
}

// The generator uses each case's name as the test-name suffix, so names must be unique and made
// only of letters, digits and underscores, as gtest requires.
INSTANTIATE_TEST_SUITE_P(Thresholds, GrowthStep,
                         testing::Values(GrowthCase{"Empty", 0, 100}, GrowthCase{"BelowHundred", 99, 100},
                                         GrowthCase{"Hundred", 100, 300},
                                         GrowthCase{"JustBelowTenMillion", 9'999'999, 29'999'997},
                                         GrowthCase{"TenMillion", 10'000'000, 20'000'000},
                                         GrowthCase{"JustBelowFiftyMillion", 49'999'999, 99'999'998},
                                         GrowthCase{"FiftyMillion", 50'000'000, 75'000'000},
                                         GrowthCase{"JustBelowHundredMillion", 99'999'999, 149'999'998},
                                         GrowthCase{"HundredMillion", 100'000'000, 120'000'000},
                                         GrowthCase{"Billion", 1'000'000'000, 1'200'000'000},
                                         GrowthCase{"Saturates", std::numeric_limits<std::size_t>::max() - 1,
                                                    std::numeric_limits<std::size_t>::max()}),
                         [](const auto& info) { return std::string(info.param.name); });

// grownCapacity applies growthStep from the current capacity until the result covers the need. A
// need of 1 from 0 stops at 100. A need of 301 goes 0, 100, 300, 900. A capacity that already fits
// (100 for 100) is returned unchanged. 9,000,000 triples to 27,000,000, which is now in the
// doubling band, so the next step gives 54,000,000.
TEST(Growth, RepeatsTheStepUntilTheNeedFits) {
    EXPECT_EQ(s::col::grownCapacity(0, 1), 100u);
    EXPECT_EQ(s::col::grownCapacity(0, 301), 900u);
    EXPECT_EQ(s::col::grownCapacity(100, 100), 100u);
    EXPECT_EQ(s::col::grownCapacity(9'000'000, 30'000'000), 54'000'000u);
}

// The first add on an empty array takes one step, from 0 to 100. Element 101 finds the array full
// and takes one more step, from 100 to 300.
TEST(ArrayGrowth, FirstAppendMakesRoomForHundredAndTheHundredFirstForThreeHundred) {
    ArrayU32 array;
    array.add(1u);
    EXPECT_EQ(array.capacity(), 100u);
    for (std::uint32_t i = 2; i <= 100; ++i)
        array.add(i);
    EXPECT_EQ(array.capacity(), 100u) << "a single append grows only when the array is full";
    array.add(101u);
    EXPECT_EQ(array.capacity(), 300u);
    // After the reallocation, indices 0 to 100 must still hold the values 1 to 101 in order.
    for (std::uint32_t i = 0; i < array.count(); ++i)
        ASSERT_EQ(array.at(i), i + 1) << "growth must keep the elements";
}

// A bulk add of 250 elements on an empty array steps 0, 100, 300 and stops at the first capacity
// that holds all 250. reserve and setCount set the capacity to exactly the number asked for. The
// next single add on the now-full array of 9 takes a normal step, from 9 to 100.
TEST(ArrayGrowth, BulkAppendStepsUntilItFitsWhileReserveAndSetCountAreExact) {
    std::vector<std::uint8_t> bytes(250, 7);
    ArrayU08 bulk;
    bulk.add(bytes.data(), bytes.size(), 0);
    EXPECT_EQ(bulk.capacity(), 300u);

    ArrayU08 exact;
    exact.reserve(7);
    EXPECT_EQ(exact.capacity(), 7u);
    exact.setCount(9);
    EXPECT_EQ(exact.capacity(), 9u);
    EXPECT_EQ(exact.count(), 9u);
    exact.add(std::uint8_t{1});
    EXPECT_EQ(exact.capacity(), 100u);

    // clear resets only the count. Only free releases the block and leaves data() null with
    // capacity 0.
    exact.clear();
    EXPECT_EQ(exact.capacity(), 100u) << "storage never shrinks on clear";
    exact.free();
    EXPECT_EQ(exact.capacity(), 0u);
    EXPECT_EQ(exact.data(), nullptr);
}

// Copies the elements into a vector, so EXPECT_EQ compares the whole sequence and prints it on
// failure.
std::vector<std::uint32_t> contents(const ArrayU32& array) {
    return {array.begin(), array.end()};
}

// As the trailing comments trace, the last argument of add, prepend and insert is the start index
// inside source. For example, add(source, 2, 1) copies source[1] and source[2].
TEST(ArrayEditing, InsertPrependRemoveAndTakeOutKeepTheOrder) {
    const std::uint32_t source[] = {10, 20, 30, 40};
    ArrayU32 array;
    array.add(source, 2, 1);       // 20 30
    array.prepend(source, 1, 0);   // 10 20 30
    array.insert(3, source, 1, 3); // at == count appends: 10 20 30 40
    array.insert(1, 15u);          // 10 15 20 30 40
    EXPECT_EQ(contents(array), (std::vector<std::uint32_t>{10, 15, 20, 30, 40}));

    // remove(at, n) deletes n elements starting at at. Here that removes 15 and 20.
    array.remove(1, 2); // 10 30 40
    EXPECT_EQ(contents(array), (std::vector<std::uint32_t>{10, 30, 40}));

    // takeOut(1, out, 2, 1) moves the two elements from array index 1 into out starting at out[1],
    // and removes them from the array. out[0] stays 0.
    std::uint32_t out[3] = {0, 0, 0};
    array.takeOut(1, out, 2, 1);
    EXPECT_EQ(out[1], 30u);
    EXPECT_EQ(out[2], 40u);
    EXPECT_EQ(contents(array), (std::vector<std::uint32_t>{10}));

    array.add(11u);
    array.add(12u);
    // dropLast(2) discards the two newest elements, 11 and 12.
    array.dropLast(2);
    EXPECT_EQ(contents(array), (std::vector<std::uint32_t>{10}));
}

// Covers 32-bit, 8-bit and pointer elements. The all-ones value checks that the swap keeps the
// full 32-bit width.
TEST(ArrayEditing, SwapAndReverseWorkForEveryWidth) {
    ArrayU32 wide;
    for (std::uint32_t v : {1u, 2u, 3u, 0xFFFFFFFFu})
        wide.add(v);
    wide.swap(0, 3);
    EXPECT_EQ(contents(wide), (std::vector<std::uint32_t>{0xFFFFFFFF, 2, 3, 1}));
    wide.reverse();
    EXPECT_EQ(contents(wide), (std::vector<std::uint32_t>{1, 3, 2, 0xFFFFFFFF}));

    ArrayU08 narrow;
    // Only the five characters are added, not the terminator. Reversing an odd count leaves the
    // middle 'c' in place.
    narrow.add("abcde", 5, 0);
    narrow.reverse();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(narrow.data()), narrow.count()), "edcba");

    int x = 0;
    int y = 0;
    ArrayP pointers;
    pointers.add(&x);
    pointers.add(&y);
    pointers.swap(0, 1);
    EXPECT_EQ(pointers.at(0), &y);
    EXPECT_EQ(pointers.at(1), &x);
}

// The array is exactly full, so adding its own data forces a reallocation while the source still
// points into the old block. The result must be 0..99 twice. The insert then copies elements 98
// and 99 to the front while everything shifts right by two. Index 201 ends up holding the old
// index 199, which is 99.
TEST(ArrayEditing, CopyingFromItsOwnStorageSurvivesGrowth) {
    ArrayU32 array;
    for (std::uint32_t i = 0; i < 100; ++i)
        array.add(i);
    ASSERT_EQ(array.count(), array.capacity());
    array.add(array.data(), 100, 0);      // the old block is freed while copying
    array.insert(0, array.data(), 2, 98); // the tail shifts over the source
    ASSERT_EQ(array.count(), 202u);
    EXPECT_EQ(array.at(0), 98u);
    EXPECT_EQ(array.at(1), 99u);
    EXPECT_EQ(array.at(2), 0u);
    EXPECT_EQ(array.at(201), 99u);
}

// Copy construction gives the copy its own storage, so setting copy[0] leaves the original's 'x'.
// A move carries over both the count and the contents.
TEST(ArrayEditing, ValueArraysCopyAndMoveTheirElements) {
    ArrayU08 original;
    original.add("xyz", 3, 0);
    ArrayU08 copy = original;
    copy.set(0, 'X');
    EXPECT_EQ(original.at(0), 'x');
    ArrayU08 moved = std::move(copy);
    EXPECT_EQ(moved.count(), 3u);
    EXPECT_EQ(moved.at(0), 'X');
}

// mine fills the array, at and n choose the range inside it, other is the byte string it is
// compared with, and expected is the exact result, -1, 0 or 1.
struct RangeCase {
    const char* name;
    std::string mine;
    std::size_t at;
    std::size_t n;
    std::string other;
    int expected;
};

class CompareRange : public testing::TestWithParam<RangeCase> {};

// The range [at, at + n) is compared byte by byte with other. The first differing byte decides. If
// one side is a prefix of the other, the shorter one sorts first.
TEST_P(CompareRange, FirstDifferingByteDecidesThenTheShorterComesFirst) {
    const RangeCase& c = GetParam();
    ArrayU08 array;
    array.add(c.mine.data(), c.mine.size(), 0);
    EXPECT_EQ(array.compareRange(c.at, c.n, c.other.data(), c.other.size()), c.expected);
}

// BytesAreUnsigned shows 0xFF ranking above 0x01. In RangeLimitsTheComparison only "abc" of "abcz"
// is used, so it is a prefix of "abcd" and sorts first; the 'z' is never read.
INSTANTIATE_TEST_SUITE_P(Bytes, CompareRange,
                         testing::Values(RangeCase{"AbcBeforeAbd", "abc", 0, 3, "abd", -1},
                                         RangeCase{"AbdAfterAbc", "abd", 0, 3, "abc", 1},
                                         RangeCase{"PrefixFirst", "ab", 0, 2, "abc", -1},
                                         RangeCase{"LongerLast", "abc", 0, 3, "ab", 1},
                                         RangeCase{"Equal", "abc", 0, 3, "abc", 0},
                                         RangeCase{"BothEmpty", "abc", 1, 0, "", 0},
                                         RangeCase{"BytesAreUnsigned", "\xFF", 0, 1, "\x01", 1},
                                         RangeCase{"RangeInsideTheArray", "xxabcxx", 2, 3, "abc", 0},
                                         RangeCase{"RangeLimitsTheComparison", "abcz", 0, 3, "abcd", -1}),
                         [](const auto& info) { return std::string(info.param.name); });

// The comparison goes by raw memory bytes, not by value. Numerically 0x01000000 is larger than 2,
// but on a little-endian host its first byte is 00 and the other's is 02, so the result is -1.
TEST(CompareRange, WideElementsCompareTheirBytesInMemoryOrder) {
    ArrayU32 array;
    array.add(0x01000000u);
    const std::uint32_t other = 0x00000002; // little-endian: first byte 02 beats 00
    EXPECT_EQ(array.compareRange(0, 1, &other, 1), -1);
}

// Selects a shared comparator and two values whose bytes it reads, with the sign it must return.
struct ComparatorCase {
    const char* name;
    const s::comp::IComparator* comparator;
    std::uint32_t a; // only the low bytes are read by the 8-bit comparators
    std::uint32_t b;
    int expected;
};

class Comparators : public testing::TestWithParam<ComparatorCase> {};

// compare and compare2 must agree, and swapping the operands must negate the result, so each
// comparator is antisymmetric on these inputs.
TEST_P(Comparators, ReadTheElementsAsTheirType) {
    const ComparatorCase& c = GetParam();
    EXPECT_EQ(c.comparator->compare(&c.a, &c.b), c.expected);
    EXPECT_EQ(c.comparator->compare2(&c.a, &c.b), c.expected);
    EXPECT_EQ(c.comparator->compare(&c.b, &c.a), -c.expected);
}

// 0x80 is 128 when read unsigned but -128 as a signed 8-bit value, so U08 ranks it above 1 and S08
// below. The same holds for 0x80000000 at 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Types, Comparators,
    testing::Values(ComparatorCase{"U08", &s::comp::CompU08::shared(), 0x80, 0x01, 1},
                    ComparatorCase{"S08", &s::comp::CompS08::shared(), 0x80, 0x01, -1},
                    ComparatorCase{"U32", &s::comp::CompU32::shared(), 0x80000000u, 1, 1},
                    ComparatorCase{"S32", &s::comp::CompS32::shared(), 0x80000000u, 1, -1},
                    ComparatorCase{"Equal", &s::comp::CompU32::shared(), 5, 5, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The two array elements are adjacent, so low is below high. CompP receives the addresses of the
// pointer variables and orders the pointers stored there.
TEST(Comparators, PointerComparatorOrdersAddressesAndIsTheArrayPDefault) {
    int pair[2];
    void* low = &pair[0];
    void* high = &pair[1];
    EXPECT_EQ(s::comp::CompP::shared().compare(&low, &high), -1);

    ArrayP array;
    array.add(high);
    array.add(low);
    EXPECT_EQ(&array.defaultComparator(), &s::comp::CompP::shared());
    // indexOf takes the address of the value to look for. low was added second, so it is found at
    // 1. A search starting at 2, past the last element, returns an empty optional.
    EXPECT_EQ(array.indexOf(&low), 1u);
    EXPECT_FALSE(array.indexOf(&low, 2).has_value());
}

// Without a comparator, compareTo and equals go by object identity. Two empty arrays with the same
// contents are still unequal, yet their ordering is antisymmetric.
TEST(Comparators, ObjectsCompareByIdentityUnlessGivenAComparator) {
    ArrayU08 a;
    ArrayU08 b;
    EXPECT_EQ(a.compareTo(&a), 0);
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_EQ(a.compareTo(&b), -b.compareTo(&a));

    // A comparator that calls any two objects equal, showing that equals and equals2 defer to a
    // supplied comparator.
    struct Always : s::comp::IComparator {
        int compare(const void*, const void*) const override { return 0; }
    } always;
    EXPECT_TRUE(a.equals(&b, &always));
    EXPECT_TRUE(a.equals2(&b, &always));
    EXPECT_EQ(a.typeIdentity(), b.typeIdentity());
}

// Each iterator comes from the array and must be given back with release(). nextValue<T> reads the
// next element as T.
TEST(ArrayIterator, WalksForwardsBackwardsAndFromAPosition) {
    ArrayU32 array;
    for (std::uint32_t v : {1u, 2u, 3u})
        array.add(v);

    std::vector<std::uint32_t> seen;
    s::col::_array::Iterator* forward = array.iterator();
    while (forward->hasNext())
        seen.push_back(forward->nextValue<std::uint32_t>());
    forward->release();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 2, 3}));

    seen.clear();
    auto* backward = array.iterator(Direction::Backward);
    while (backward->hasNext())
        seen.push_back(backward->nextValue<std::uint32_t>());
    backward->release();
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{3, 2, 1}));

    // iteratorAt starts at the given index, so the first value read is element 1.
    auto* middle = array.iteratorAt(1, Direction::Forward);
    ASSERT_TRUE(middle->hasNext());
    EXPECT_EQ(middle->nextValue<std::uint32_t>(), 2u);
    middle->release();

    ArrayU32 empty;
    // A backward iterator over an empty array must report nothing, rather than stepping below
    // index 0.
    auto* none = empty.iterator(Direction::Backward);
    EXPECT_FALSE(none->hasNext());
    none->release();
}

// write accepts only whole 4-byte elements. Of 10 bytes, 8 become two elements and the trailing 9,
// 9 is dropped.
TEST(ArrayStream, WritesWholeElementsAndReadsFromItsPosition) {
    ArrayU32 array;
    const std::uint8_t bytes[10] = {1, 0, 0, 0, 2, 0, 0, 0, 9, 9};
    EXPECT_EQ(array.write(bytes, sizeof bytes), 8u) << "the partial element is refused";
    ASSERT_EQ(array.count(), 2u);
    EXPECT_EQ(array.at(1), 2u);

    // read moves a position forward: 6 bytes, then the remaining 2 (bytes 6 and 7, both 0), then
    // false with count 0 once nothing is left.
    std::uint8_t out[6];
    std::size_t count = 0;
    EXPECT_TRUE(array.read(out, 6, count));
    EXPECT_EQ(count, 6u);
    EXPECT_TRUE(array.read(out, 6, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(out[0], 0);
    EXPECT_FALSE(array.read(out, 6, count));
    EXPECT_EQ(count, 0u);
}

// i * 7 wraps through every byte value, including zero. 1000 = 3 * 333 + 1, so the final chunk is
// partial. Each stream keeps its own position, so second still starts at byte 0 after first has
// read everything.
TEST(ArrayStream, CollectionStreamReadsAllBytesIndependently) {
    ArrayU08 array;
    std::string text(1000, '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>(i * 7);
    array.add(text.data(), text.size(), 0);

    s::col::CollectionInputStream* first = array.inputStream();
    s::col::CollectionInputStream* second = array.inputStream();
    std::string collected;
    char chunk[333];
    std::size_t count = 0;
    while (first->read(chunk, sizeof chunk, count))
        collected.append(chunk, count);
    EXPECT_EQ(collected, text);
    ASSERT_TRUE(second->read(chunk, 4, count));
    EXPECT_EQ(std::string(chunk, 4), text.substr(0, 4));
    first->release();
    second->release();
}

// Records each pointer instead of freeing it, so the test can see exactly which elements the array
// handed to its pool.
struct RecordingDestructor : s::base::IDestructor {
    std::vector<void*> destroyed;
    void destroy(void* object) override { destroyed.push_back(object); }
};

// With an element pool, clear passes each non-null element to destroy. remove returns the element
// without destroying it. Destroying the array at the end of the scope hands over the remaining &b.
TEST(ArrayP, GivesItsElementsToTheElementPoolOnClearAndDestruction) {
    int a = 0;
    int b = 0;
    RecordingDestructor pool;
    {
        ArrayP array(&pool);
        array.add(&a);
        array.add(nullptr);
        array.clear();
        EXPECT_EQ(pool.destroyed, (std::vector<void*>{&a})) << "null entries are skipped";
        array.add(&b);
        array.remove(0);
        EXPECT_EQ(pool.destroyed.size(), 1u) << "remove hands the element to the caller";
        array.add(&b);
    }
    EXPECT_EQ(pool.destroyed, (std::vector<void*>{&a, &b}));

    RecordingDestructor unused;
    {
        ArrayP plain;
        plain.add(&a);
    }
    EXPECT_TRUE(unused.destroyed.empty());
}

// take() draws an array from the class pool. release() hands all 150 elements to the element pool
// and resets the array. Capacity 300 comes from 150 adds stepping 0, 100, 300, and it survives the
// reset, while the element pool is cleared to null.
TEST(ArrayP, PooledArrayIsResetWithoutItsElementPoolAndKeepsItsStorage) {
    RecordingDestructor pool;
    int a = 0;
    ArrayP* array = ArrayP::take();
    array->setElementPool(&pool);
    for (int i = 0; i < 150; ++i)
        array->add(&a);
    array->release();
    EXPECT_EQ(pool.destroyed.size(), 150u);

    ArrayP* again = ArrayP::take();
    EXPECT_EQ(again, array) << "the pool hands back the newest stored array";
    EXPECT_EQ(again->count(), 0u);
    EXPECT_EQ(again->capacity(), 300u);
    EXPECT_EQ(again->elementPool(), nullptr);
    again->release();
}

struct NameCase {
    const char* name;
    const s::base::IObject* object;
    std::u16string className;
};

class ClassNames : public testing::TestWithParam<NameCase> {};

// className returns a UTF-16 string, wrapped in std::u16string so it compares by content.
TEST_P(ClassNames, JoinNamespacesAndClassWithUnderscores) {
    EXPECT_EQ(std::u16string(GetParam().object->className()), GetParam().className);
}

// Defined at namespace scope so the pointers in the table below stay valid for the whole run.
const ArrayP kArrayP;
const ArrayU08 kArrayU08;
const ArrayS08 kArrayS08;
const ArrayU32 kArrayU32;
const s::col::ArrayS32 kArrayS32;
const s::str::StrBuffer kStrBuffer;
const s::str::StrArray kStrArray;
const s::digest::Md5 kMd5;
const s::thread::ObjLocker kObjLocker;
const s::col::CollectionInputStream kStream;

// The expected names join the namespace path and the class name with underscores. The array
// classes live in the _array namespace, which gives the doubled underscore.
INSTANTIATE_TEST_SUITE_P(Library, ClassNames,
                         testing::Values(NameCase{"ArrayP", &kArrayP, u"s_col__array_ArrayP"},
                                         NameCase{"ArrayU08", &kArrayU08, u"s_col__array_ArrayU08"},
                                         NameCase{"ArrayS08", &kArrayS08, u"s_col__array_ArrayS08"},
                                         NameCase{"ArrayU32", &kArrayU32, u"s_col__array_ArrayU32"},
                                         NameCase{"ArrayS32", &kArrayS32, u"s_col__array_ArrayS32"},
                                         NameCase{"CompP", &s::comp::CompP::shared(), u"s_comp_CompP"},
                                         NameCase{"CompS32", &s::comp::CompS32::shared(), u"s_comp_CompS32"},
                                         NameCase{"StrBuffer", &kStrBuffer, u"s_str_strbuffer_StrBuffer"},
                                         NameCase{"StrArray", &kStrArray, u"s_str_strarray_StrArray"},
                                         NameCase{"Md5", &kMd5, u"s_digest_Md5"},
                                         NameCase{"ObjLocker", &kObjLocker, u"s_thread_ObjLocker"},
                                         NameCase{"CollectionInputStream", &kStream,
                                                  u"s_col_CollectionInputStream"}),
                         [](const auto& info) { return std::string(info.param.name); });

// newInstance returns a new, empty heap object of the same class. The caller gives it back with
// release().
TEST(ClassNames, NewInstanceMakesAnEmptyObjectOfTheSameClass) {
    ArrayU32 full;
    full.add(1u);
    ArrayU32* fresh = full.newInstance();
    EXPECT_EQ(fresh->typeIdentity(), full.typeIdentity());
    EXPECT_EQ(fresh->count(), 0u);
    fresh->release();
}

} // namespace
