// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/base/EasyPooler.h"
#include "pelorin/base/ObjLocker.h"
#include "pelorin/base/PoolerBase.h"
#include "pelorin/base/StrBuffer.h"
#include "pelorin/base/tests/CaseName.h"

#include <atomic>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using s::test::PrintTo;

using s::thread::EasyPooler;

// A pooled thing that notes who holds it, so that handing one object to two
// takers at once shows up.
struct Item {
    // Set to the taker's thread number while held, so a second taker sees a nonzero value.
    std::atomic<int> holder = 0;
    int resets = 0;
};

// The pool's functions are plain function pointers, so the counts they keep
// are global; the fixture zeroes them.
std::atomic<int> g_created;
std::atomic<int> g_disposed;
std::atomic<int> g_reset;

// Creation, disposal and reset hooks for the pool. Each one bumps its global counter so the tests
// can count calls.
void* createItem() {
    ++g_created;
    return new Item;
}

void disposeItem(void* item) {
    ++g_disposed;
    delete static_cast<Item*>(item);
}

void resetItem(void* item) {
    ++g_reset;
    ++static_cast<Item*>(item)->resets;
}

// The counters are globals shared by every test, so each test starts them from zero.
class EasyPoolerTest : public testing::Test {
protected:
    void SetUp() override {
        g_created = 0;
        g_disposed = 0;
        g_reset = 0;
    }
    // maxFree caps how many given-back objects the pool stores.
    static std::unique_ptr<EasyPooler> pool(std::uint32_t maxFree) {
        return std::make_unique<EasyPooler>(maxFree, &createItem, &disposeItem, &resetItem);
    }
};

// give resets the object and stores it while there is room. The next acquire returns that same
// object without creating a new one.
TEST_F(EasyPoolerTest, RoomResetsAndKeepsTheObjectForTheNextAcquire) {
    auto pooler = pool(2);
    auto* item = static_cast<Item*>(pooler->acquire());
    EXPECT_EQ(g_created, 1);
    pooler->give(item);
    EXPECT_EQ(g_reset, 1);
    EXPECT_EQ(g_disposed, 0);
    EXPECT_EQ(pooler->freeCount(), 1u);
    EXPECT_EQ(pooler->acquire(), item);
    EXPECT_EQ(item->resets, 1);
    EXPECT_EQ(g_created, 1);
    pooler->give(item);
}

// With room for one, first is reset and stored, while second is disposed straight away and never
// reset. With maxFree 0, every given object is disposed.
TEST_F(EasyPoolerTest, FullPoolDisposesAtOnceWithoutReset) {
    auto pooler = pool(1);
    void* first = pooler->acquire();
    void* second = pooler->acquire();
    pooler->give(first);
    pooler->give(second);
    EXPECT_EQ(g_disposed, 1);
    EXPECT_EQ(g_reset, 1) << "an object bound for disposal is not reset";
    EXPECT_EQ(pooler->freeCount(), 1u);
    EXPECT_EQ(pooler->acquire(), first);
    pooler->give(first);

    auto none = pool(0);
    none->give(none->acquire());
    EXPECT_EQ(g_disposed, 2) << "maxFree 0 keeps nothing";
    none->give(nullptr);
}

// The pool hands out the newest stored object first. Destroying the pooler disposes both stored
// objects, a and b.
TEST_F(EasyPoolerTest, HandsOutTheNewestFirstAndDisposesTheRestOnDestruction) {
    auto pooler = pool(10);
    void* a = pooler->acquire();
    void* b = pooler->acquire();
    pooler->give(a);
    pooler->give(b);
    EXPECT_EQ(pooler->acquire(), b);
    pooler->give(b);
    pooler.reset();
    EXPECT_EQ(g_disposed, 2);
    EXPECT_EQ(g_created, 2);
}

// close disposes what is stored. After that, every give disposes at once, while acquire still
// creates new objects (c is the third).
TEST_F(EasyPoolerTest, ClosedPoolDisposesWhatItHadAndEverythingGivenLater) {
    auto pooler = pool(10);
    void* a = pooler->acquire();
    void* b = pooler->acquire();
    pooler->give(a);
    pooler->close();
    EXPECT_EQ(g_disposed, 1);
    pooler->give(b);
    EXPECT_EQ(g_disposed, 2);
    void* c = pooler->acquire();
    EXPECT_EQ(g_created, 3);
    pooler->give(c);
    EXPECT_EQ(g_disposed, 3);
}

// The twin copies maxFree and the hooks but none of the stored objects. generate creates an
// object, and destroy stores it, just as give does.
TEST_F(EasyPoolerTest, NewInstanceIsAnEmptyPoolerWithTheSameSettings) {
    auto pooler = pool(7);
    pooler->give(pooler->acquire());
    std::unique_ptr<EasyPooler> twin(pooler->newInstance());
    EXPECT_EQ(twin->maxFree(), 7u);
    EXPECT_EQ(twin->freeCount(), 0u);
    EXPECT_EQ(std::u16string(twin->className()), u"s_thread_EasyPooler");
    void* item = twin->generate();
    twin->destroy(item);
    EXPECT_EQ(twin->freeCount(), 1u);
}

// Each thread holds three objects at once, so four threads can hold 12, more than the 8 that may
// be stored, and disposals do happen. Since every object is given back, created minus disposed
// must equal the stored count.
TEST_F(EasyPoolerTest, ManyThreadsNeverShareAnObject) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    auto pooler = pool(8);
    std::atomic<int> clashes = 0;
    std::vector<std::thread> threads;
    for (int t = 1; t <= kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kRounds; ++i) {
                Item* held[3];
                for (auto*& item : held) {
                    item = static_cast<Item*>(pooler->acquire());
                    if (item->holder.exchange(t) != 0)
                        ++clashes;
                }
                for (Item* item : held) {
                    item->holder = 0;
                    pooler->give(item);
                }
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(clashes, 0);
    EXPECT_LE(pooler->freeCount(), 8u);
    EXPECT_EQ(static_cast<std::size_t>(g_created - g_disposed), pooler->freeCount())
        << "every object is either stored or disposed of";
}

// Buffers from the shared class pool must come back empty on each take, and must build the same
// text as a fresh buffer.
TEST(ClassPool, SharedByThreadsForLibraryObjects) {
    std::vector<std::thread> threads;
    std::atomic<int> wrong = 0;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&wrong, t] {
            for (int i = 0; i < 5000; ++i) {
                s::str::StrBuffer* text = s::str::StrBuffer::take();
                if (!text->isEmpty())
                    ++wrong;
                text->appendDecimal(t * 100000 + i);
                if (text->view() != s::str::StrBuffer().appendDecimal(t * 100000 + i).view())
                    ++wrong;
                text->release();
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(wrong, 0);
    // However many threads use it, the shared pool never stores more than the default limit.
    EXPECT_LE(s::thread::ClassPool<s::str::StrBuffer>::pooler().freeCount(), EasyPooler::kDefaultMaxFree);
}

// bytes is the size the factory reports for this object through sizeOf.
struct Pooled : s::base::IObject {
    explicit Pooled(std::size_t bytes = 1024) : bytes(bytes) {}
    std::size_t bytes;
    int resets = 0;
    const char16_t* className() const override { return u"test_Pooled"; }
    Pooled* newInstance() const override { return new Pooled; }
};

// clear() runs here while the object is still a TestFactory, so any disposal it causes reaches
// this disposeObject. From a base-class destructor, virtual calls would no longer reach this
// override.
class TestFactory final : public s::thread::Factory {
public:
    ~TestFactory() override { clear(); }
    Pooled* newInstance() const override {
        ++made;
        return new Pooled;
    }
    std::size_t sizeOf(const s::base::IObject* object) const override {
        return static_cast<const Pooled*>(object)->bytes;
    }
    void resetObject(s::base::IObject* object) override { ++static_cast<Pooled*>(object)->resets; }
    void disposeObject(s::base::IObject* object) override {
        ++disposed;
        delete static_cast<Pooled*>(object);
    }
    // newInstance is const, so its counter has to be mutable.
    mutable int made = 0;
    int disposed = 0;
};

// With byte counting on, a 1025-byte object is disposed instead of stored. A 16-byte one is reset
// once and stored, and take subtracts its 16 bytes again.
TEST(PoolerBase, CountingBytesRefusesAnOversizedObjectAndKeepsASmallOne) {
    TestFactory pool;
    pool.setCountBytes(true);
    pool.give(new Pooled(1025));
    EXPECT_EQ(pool.disposed, 1);
    EXPECT_EQ(pool.freeCount(), 0u);

    auto* small = new Pooled(16);
    pool.give(small);
    EXPECT_EQ(pool.freeCount(), 1u);
    EXPECT_EQ(pool.totalBytes(), 16u);
    EXPECT_EQ(small->resets, 1);
    EXPECT_EQ(pool.take(), small);
    EXPECT_EQ(pool.totalBytes(), 0u);
    delete small;
}

// 100 * 1024 = 102400 fills the total exactly, so one more byte is refused. take subtracts sizeOf
// (1024), leaving 101376. give(taken, 100) adds 100, making 101476, and the next take removes
// those 100, not 1024.
TEST(PoolerBase, TotalBytesFollowTheSizesObjectsWereGivenWith) {
    TestFactory pool;
    pool.setCountBytes(true);
    for (int i = 0; i < 100; ++i)
        pool.give(new Pooled); // 1024 bytes each: exactly the total limit
    EXPECT_EQ(pool.totalBytes(), 102400u);
    pool.give(new Pooled(1));
    EXPECT_EQ(pool.disposed, 1) << "one byte over the total is refused";

    // An explicit size differing from sizeOf must come off again as given.
    s::base::IObject* taken = pool.take();
    EXPECT_EQ(pool.totalBytes(), 101376u);
    pool.give(taken, 100);
    EXPECT_EQ(pool.totalBytes(), 101476u);
    s::base::IObject* again = pool.take();
    EXPECT_EQ(again, taken);
    EXPECT_EQ(pool.totalBytes(), 101376u);
    delete static_cast<Pooled*>(again);
}

// With byte counting off, sizes are ignored and totalBytes stays 0. maxFree 2 disposes the third
// object. The third take finds the pool empty and calls newInstance.
TEST(PoolerBase, CountLimitAppliesWithOrWithoutBytes) {
    TestFactory pool;
    pool.setMaxFree(2);
    pool.give(new Pooled(5000)); // sizes do not matter while not counting bytes
    pool.give(new Pooled(5000));
    pool.give(new Pooled(1));
    EXPECT_EQ(pool.freeCount(), 2u);
    EXPECT_EQ(pool.disposed, 1);
    EXPECT_EQ(pool.totalBytes(), 0u);

    s::base::IObject* first = pool.take();
    s::base::IObject* second = pool.take();
    s::base::IObject* made = pool.take();
    EXPECT_EQ(pool.made, 1) << "an empty pool makes a new object";
    for (auto* object : {first, second, made})
        pool.destroy(object);
    EXPECT_EQ(pool.freeCount(), 2u);
    EXPECT_EQ(std::u16string(pool.className()), u"s_thread_Factory");
}

struct Tracked {
    explicit Tracked(std::vector<std::string>& log) : log(log) {}
    ~Tracked() { log.push_back("deleted"); }
    std::vector<std::string>& log;
};

// The deleter is a plain function, so it reaches the log through this global.
std::vector<std::string>* g_log = nullptr;

// Frees with ::operator delete to match the ::operator new(16) storage it is given.
void deleterFunction(void* object) {
    g_log->push_back("deleter");
    ::operator delete(object);
}

struct LoggingDestructor : s::base::IDestructor {
    void destroy(void* object) override {
        g_log->push_back("destructor");
        ::operator delete(object);
    }
};

enum class Means { Plain, Destructor, Deleter, Both };

struct LockerCase {
    const char* name;
    Means means;
    std::string expected;
};

class ObjLockerDisposal : public testing::TestWithParam<LockerCase> {};

// When the locker is destroyed, one means frees the object: the deleter if one is set, otherwise
// the destructor, otherwise plain deletion.
TEST_P(ObjLockerDisposal, DeleterWinsThenDestructorThenPlainDeletion) {
    std::vector<std::string> log;
    g_log = &log;
    LoggingDestructor destructor;
    {
        s::thread::ObjLocker locker;
        if (GetParam().means == Means::Plain) {
            locker.setObject(new Tracked(log));
        } else {
            // Raw storage, so that only the chosen means can free it.
            locker.setObject(::operator new(16));
            if (GetParam().means != Means::Deleter)
                locker.setDestructor(&destructor);
            if (GetParam().means != Means::Destructor)
                locker.setDeleter(&deleterFunction);
        }
    }
    // The log must hold exactly one entry, showing that only one means ran.
    EXPECT_EQ(log, std::vector<std::string>{GetParam().expected});
    g_log = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Owners, ObjLockerDisposal,
                         testing::Values(LockerCase{"Plain", Means::Plain, "deleted"},
                                         LockerCase{"Destructor", Means::Destructor, "destructor"},
                                         LockerCase{"Deleter", Means::Deleter, "deleter"},
                                         LockerCase{"DeleterBeatsDestructor", Means::Both, "deleter"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Setting a new object disposes the old one. takeObject hands the object back and clears the slot,
// so the locker's destructor frees nothing and the caller deletes it.
TEST(ObjLocker, ReplacingDisposesTheOldObjectAndTakeObjectEndsOwnership) {
    std::vector<std::string> log;
    s::thread::ObjLocker locker;
    auto* first = new Tracked(log);
    locker.setObject(first);
    locker.setObject(new Tracked(log));
    EXPECT_EQ(log.size(), 1u);
    auto* kept = static_cast<Tracked*>(locker.takeObject());
    EXPECT_EQ(locker.object(), nullptr);
    delete kept;
    EXPECT_EQ(log.size(), 2u);
}

// ObjLocker works with std::scoped_lock and lets the holding thread lock it again. The total of 4
// * 10000 = 40000 shows that no increment was lost.
TEST(ObjLocker, LocksLikeACriticalSection) {
    s::thread::ObjLocker locker;
    int counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                std::scoped_lock outer(locker);
                std::scoped_lock inner(locker); // re-entry by the holder
                ++counter;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(counter, 40000);
}

} // namespace
