// SPDX-License-Identifier: GPL-3.0-or-later
// What the converter pays at start for its texts: parsing the built-in
// language pack, loading it into the localizer and choosing the language
// from the settings store (the whole must stay well under 5 ms), and what a
// text lookup costs afterwards.
#include "pelorin/app/BuiltInPack.h"
#include "pelorin/app/Localizer.h"
#include "pelorin/app/MappedData.h"
#include "pelorin/app/TextIds.h"
#include "pelorin/app/XmlNode.h"
#include "platform/Registry.h"

#include <benchmark/benchmark.h>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

constexpr std::u16string_view kSettingsKey = u"Software\\Zelk\\Zelk Pelorin\\SaveData";

// The registry of this run lives in a private folder, removed at the end.
class PrivateRegistry {
public:
    PrivateRegistry() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pelorin-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()))
            m_folder = pattern;
        ::setenv("XDG_CONFIG_HOME", m_folder.c_str(), 1);
        platform::registry::closeHives();
    }
    ~PrivateRegistry() {
        platform::registry::closeHives();
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }

private:
    std::filesystem::path m_folder;
};

void ParsePack(benchmark::State& state) {
    const auto pack = s::lang::builtInLanguagePack();
    for (auto _ : state) {
        s::xml::Node* root = s::xml::Node::take();
        root->parseUtf8(pack);
        benchmark::DoNotOptimize(root->childCount());
        root->release();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(pack.size()));
}

void LoadPack(benchmark::State& state) {
    for (auto _ : state) {
        s::lang::Localizer localizer;
        benchmark::DoNotOptimize(localizer.loadBuiltIn());
    }
}

// What start-up does: load the pack, then choose the language from the
// stored "Language" (a later start: the value is there and stays).
void LoadPackAndChooseLanguage(benchmark::State& state) {
    PrivateRegistry registry;
    s::reg::MappedData store(s::reg::Root::CurrentUser, kSettingsKey);
    store.setString(u"", u"Language", u"Japanese");
    for (auto _ : state) {
        s::lang::Localizer localizer;
        localizer.loadBuiltIn();
        localizer.chooseAtStart(store, u"German");
        benchmark::DoNotOptimize(localizer.currentIndex());
    }
}

void TextLookup(benchmark::State& state) {
    s::lang::Localizer localizer;
    localizer.loadBuiltIn();
    localizer.chooseByName(u"Korean");
    const auto ids = s::lang::text_id::programTextIds();
    for (auto _ : state) {
        for (const std::int32_t id : ids)
            benchmark::DoNotOptimize(localizer.text(id).data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(ids.size()));
}

} // namespace

BENCHMARK(ParsePack)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPack)->Unit(benchmark::kMillisecond);
BENCHMARK(LoadPackAndChooseLanguage)->Unit(benchmark::kMillisecond);
BENCHMARK(TextLookup);

BENCHMARK_MAIN();
