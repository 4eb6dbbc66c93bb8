// SPDX-License-Identifier: GPL-3.0-or-later
// What the class library's strings and pools cost against the standard
// library's string and the plain heap.
#include "pelorin/base/EasyPooler.h"
#include "pelorin/base/StrBuffer.h"

#include <benchmark/benchmark.h>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using s::str::StrBuffer;

// Thirteen UTF-16 units, so 1000 appends in StrBufferAppendTexts build a text of 13000 units.
constexpr std::u16string_view kWord = u"Track_01.flac";

// Appending characters, into a fresh object (growth included) and into
// a reused one (storage kept)

void StrBufferAppendCharsFresh(benchmark::State& state) {
    // Each round appends n characters; i & 15 cycles through the 16 letters a to p, so n = 1000
    // writes that run 62 times and then a to h.
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        // Constructed inside the loop, so every round starts empty and pays for each growth step
        // and for the final release of the storage.
        StrBuffer text;
        for (std::size_t i = 0; i < n; ++i)
            text.append(static_cast<char16_t>(u'a' + (i & 15)));
        benchmark::DoNotOptimize(text.buffer());
    }
    // Items are characters appended, so the rates reported for the two string types compare
    // directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void U16StringAppendCharsFresh(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        std::u16string text;
        for (std::size_t i = 0; i < n; ++i)
            text.push_back(static_cast<char16_t>(u'a' + (i & 15)));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void StrBufferAppendCharsReused(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    // Declared before the loop, so only the first round pays for growth to n characters.
    StrBuffer text;
    for (auto _ : state) {
        text.clear();
        for (std::size_t i = 0; i < n; ++i)
            text.append(static_cast<char16_t>(u'a' + (i & 15)));
        benchmark::DoNotOptimize(text.buffer());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void U16StringAppendCharsReused(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    std::u16string text;
    for (auto _ : state) {
        text.clear();
        for (std::size_t i = 0; i < n; ++i)
            text.push_back(static_cast<char16_t>(u'a' + (i & 15)));
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Whole words rather than single characters: with kWord's 13 units, Arg(10) ends at 130 units and
// Arg(1000) at 13000.
void StrBufferAppendTexts(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        StrBuffer text;
        for (std::int64_t i = 0; i < n; ++i)
            text.append(kWord);
        benchmark::DoNotOptimize(text.buffer());
    }
    // Items are appended words, not characters.
    state.SetItemsProcessed(state.iterations() * n);
}

void U16StringAppendTexts(benchmark::State& state) {
    const auto n = state.range(0);
    for (auto _ : state) {
        std::u16string text;
        for (std::int64_t i = 0; i < n; ++i)
            text.append(kWord);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// Decimals: the standard library has no UTF-16 formatting, so its side
// formats with to_chars and widens, as a caller would have to

void StrBufferAppendDecimal(benchmark::State& state) {
    StrBuffer text;
    // The value keeps growing across rounds, so each round formats new numbers: the first append
    // gives 1242486, the hundredth of the first round 2026467.
    std::int64_t value = 1234567;
    for (auto _ : state) {
        text.clear();
        for (int i = 0; i < 100; ++i)
            text.appendDecimal(value += 7919);
        benchmark::DoNotOptimize(text.buffer());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

void U16StringAppendDecimal(benchmark::State& state) {
    std::u16string text;
    std::int64_t value = 1234567;
    for (auto _ : state) {
        text.clear();
        for (int i = 0; i < 100; ++i) {
            char digits[24];
            // 24 chars hold any std::int64_t in decimal, whose longest form, the minimum with its
            // sign, is 20 chars, so to_chars cannot run out of room.
            const auto end = std::to_chars(digits, digits + sizeof digits, value += 7919).ptr;
            // The iterator-range append converts each char to char16_t one by one, the widening a
            // caller of the standard library would write.
            text.append(digits, end);
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(state.iterations() * 100);
}

// setDecimal goes through the shared scratch buffer and its lock.
void StrBufferSetDecimal(benchmark::State& state) {
    StrBuffer text;
    std::int64_t value = 1234567;
    for (auto _ : state) {
        // Replaces the whole content each round, so unlike the append benchmarks no clear()
        // precedes it.
        text.setDecimal(value += 7919);
        benchmark::DoNotOptimize(text.buffer());
    }
    state.SetItemsProcessed(state.iterations());
}

// Pools: a short-lived StrBuffer with a little text, from the class pool
// or from the heap; with several threads the pool's lock is contended

void PooledStrBuffer(benchmark::State& state) {
    for (auto _ : state) {
        // take() and release() stand where HeapStrBuffer uses new and delete, with the same short
        // text, so the two differ only in where the object comes from.
        StrBuffer* text = StrBuffer::take();
        text->append(kWord);
        benchmark::DoNotOptimize(text->buffer());
        text->release();
    }
    state.SetItemsProcessed(state.iterations());
}

void HeapStrBuffer(benchmark::State& state) {
    for (auto _ : state) {
        auto* text = new StrBuffer;
        text->append(kWord);
        benchmark::DoNotOptimize(text->buffer());
        delete text;
    }
    state.SetItemsProcessed(state.iterations());
}

void HeapU16String(benchmark::State& state) {
    for (auto _ : state) {
        auto* text = new std::u16string;
        text->append(kWord);
        benchmark::DoNotOptimize(text->data());
        delete text;
    }
    state.SetItemsProcessed(state.iterations());
}

// A buffer that grows to a long path each time: the pooled one keeps its
// block, a fresh one allocates a new one (900 units by the growth rule).
constexpr std::size_t kLongPath = 600;

void PooledStrBufferLongText(benchmark::State& state) {
    for (auto _ : state) {
        StrBuffer* text = StrBuffer::take();
        // StrBuffer's append takes the character first and the count second; std::u16string's
        // append below takes them the other way round.
        text->append(u'/', kLongPath);
        benchmark::DoNotOptimize(text->buffer());
        text->release();
    }
    state.SetItemsProcessed(state.iterations());
}

void HeapStrBufferLongText(benchmark::State& state) {
    for (auto _ : state) {
        auto* text = new StrBuffer;
        text->append(u'/', kLongPath);
        benchmark::DoNotOptimize(text->buffer());
        delete text;
    }
    state.SetItemsProcessed(state.iterations());
}

void HeapU16StringLongText(benchmark::State& state) {
    for (auto _ : state) {
        auto* text = new std::u16string;
        text->append(kLongPath, u'/');
        benchmark::DoNotOptimize(text->data());
        delete text;
    }
    state.SetItemsProcessed(state.iterations());
}

// The bare pool operations on a 64-byte object against new/delete of it.
struct Small {
    // Eight 8-byte words make up the 64-byte object.
    std::uint64_t words[8];
};

// The three callbacks EasyPooler is built with below; each works on an untyped pointer that must
// point to a Small.
void* createSmall() {
    return new Small;
}
void disposeSmall(void* object) {
    delete static_cast<Small*>(object);
}
// Nothing to reset: the benchmark never writes to the words.
void resetSmall(void*) {}

// A function-local static, so one pool is built on the first call, with thread-safe
// initialization, and is shared by every thread of the multi-threaded runs.
s::thread::EasyPooler& smallPool() {
    static s::thread::EasyPooler pool(s::thread::EasyPooler::kDefaultMaxFree, &createSmall, &disposeSmall,
                                      &resetSmall);
    return pool;
}

void EasyPoolerAcquireGive(benchmark::State& state) {
    s::thread::EasyPooler& pool = smallPool();
    for (auto _ : state) {
        // Acquire and give are paired in each round, so the measured cost is the pool's two
        // operations, set against new and delete in NewDeleteSmall.
        void* object = pool.acquire();
        benchmark::DoNotOptimize(object);
        pool.give(object);
    }
    state.SetItemsProcessed(state.iterations());
}

void NewDeleteSmall(benchmark::State& state) {
    for (auto _ : state) {
        auto* object = new Small;
        benchmark::DoNotOptimize(object);
        delete object;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Arg sets state.range(0), the characters appended per round: 16, 1000 and 100000.
BENCHMARK(StrBufferAppendCharsFresh)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(U16StringAppendCharsFresh)->Arg(16)->Arg(1000)->Arg(100000);
BENCHMARK(StrBufferAppendCharsReused)->Arg(1000);
BENCHMARK(U16StringAppendCharsReused)->Arg(1000);
BENCHMARK(StrBufferAppendTexts)->Arg(10)->Arg(1000);
BENCHMARK(U16StringAppendTexts)->Arg(10)->Arg(1000);
BENCHMARK(StrBufferAppendDecimal);
BENCHMARK(U16StringAppendDecimal);
// Threads(n) runs the same body on n threads at once, so with two threads both contend for
// setDecimal's lock.
BENCHMARK(StrBufferSetDecimal)->Threads(1)->Threads(2);
BENCHMARK(PooledStrBuffer)->Threads(1)->Threads(2)->Threads(4);
BENCHMARK(HeapStrBuffer)->Threads(1)->Threads(2)->Threads(4);
BENCHMARK(HeapU16String)->Threads(1)->Threads(2)->Threads(4);
BENCHMARK(PooledStrBufferLongText)->Threads(1)->Threads(4);
BENCHMARK(HeapStrBufferLongText)->Threads(1)->Threads(4);
BENCHMARK(HeapU16StringLongText)->Threads(1)->Threads(4);
BENCHMARK(EasyPoolerAcquireGive)->Threads(1)->Threads(2)->Threads(4);
BENCHMARK(NewDeleteSmall)->Threads(1)->Threads(2)->Threads(4);

// Supplies main(), which runs every benchmark registered above.
BENCHMARK_MAIN();
