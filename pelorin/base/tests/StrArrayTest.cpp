// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/StrArray.h"

#include <gtest/gtest.h>

namespace {

using s::str::StrArray;
using s::str::StrBuffer;

// Changing source after add leaves the stored text unchanged, so add keeps its own copy; insert(1,
// ...) places the new entry between the two others.
TEST(StrArray, KeepsItsOwnCopiesInOrder) {
    std::u16string source = u"first.wav";
    StrArray list;
    list.add(source);
    list.add(u"third.wav");
    list.insert(1, u"second.wav");
    source[0] = u'X';
    ASSERT_EQ(list.count(), 3u);
    EXPECT_EQ(list.at(0), u"first.wav");
    EXPECT_EQ(list.at(1), u"second.wav");
    EXPECT_EQ(list.at(2), u"third.wav");
    EXPECT_EQ(list.indexOf(u"third.wav"), 2u);
    EXPECT_EQ(list.indexOfIgnoreCase(u"SECOND.WAV"), 1u);
    // indexOf compares exactly and returns an empty optional on a miss; only indexOfIgnoreCase
    // matches across case.
    EXPECT_FALSE(list.indexOf(u"SECOND.WAV").has_value());
}

// remove and clear hand their StrBuffer objects back to the StrBuffer pool emptied, so the next
// take returns the same address.
TEST(StrArray, GivesRemovedAndClearedStringsBackToThePool) {
    StrArray list;
    const StrBuffer* removed = &list.add(u"a");
    list.remove(0);
    StrBuffer* reused = StrBuffer::take();
    EXPECT_EQ(reused, removed) << "the removed string went back to the pool";
    EXPECT_TRUE(reused->isEmpty());
    reused->release();

    const StrBuffer* cleared = &list.add(u"b");
    list.clear();
    EXPECT_TRUE(list.isEmpty());
    reused = StrBuffer::take();
    EXPECT_EQ(reused, cleared);
    reused->release();
}

TEST(StrArray, TakeOutHandsTheStringToTheCaller) {
    StrBuffer* kept = nullptr;
    {
        StrArray list;
        list.add(u"stay");
        // adopt stores the pooled buffer it is given rather than a copy.
        list.adopt(StrBuffer::take(u"adopted"));
        // takeOut drops the entry from the list without releasing it; the caller now owns the
        // buffer and must release it.
        kept = list.takeOut(0);
        ASSERT_EQ(list.count(), 1u);
        EXPECT_EQ(list.at(0), u"adopted");
    }
    // The list is gone; the string taken out must still be intact.
    EXPECT_EQ(*kept, u"stay");
    kept->release();
}

// A pooled list that is released and taken again is the same object, emptied but usable.
TEST(StrArray, PooledListComesBackEmpty) {
    StrArray* list = StrArray::take();
    list->add(u"x");
    list->release();
    StrArray* again = StrArray::take();
    EXPECT_EQ(again, list);
    EXPECT_TRUE(again->isEmpty());
    again->add(u"still owns");
    EXPECT_EQ(again->at(0), u"still owns");
    again->release();
}

} // namespace
