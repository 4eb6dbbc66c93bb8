// SPDX-License-Identifier: GPL-3.0-or-later
#include "pelorin/gui/Box.h"

#include <QApplication>
#include <benchmark/benchmark.h>
#include <memory>
#include <vector>

namespace {

class Leaf final : public s::gui::win::Component {
public:
    Leaf(int minW, int prefW) {
        setMinimumSize(minW, 20);
        setPreferredSize(prefW, 24);
    }
    const char16_t* className() const override { return u"bench_Leaf"; }
    IObject* newInstance() const override { return nullptr; }
    void release() override { delete this; }
};

// A window-like tree of 40 components: a column of 8 rows, each a row box
// with 4 controls (8 + 32 = 40), with peers, laid out for one window size.
void BM_LayoutFortyComponents(benchmark::State& state) {
    s::gui::win::Box root;
    root.setModeColumn();
    root.setMargins(6);
    root.setVerticalGap(4);
    root.setSize(600, 400);
    const bool withPeers = state.range(0) != 0;
    if (withPeers)
        root.create();
    std::vector<std::unique_ptr<s::gui::win::Box>> rows;
    std::vector<std::unique_ptr<Leaf>> leaves;
    for (int r = 0; r < 8; ++r) {
        rows.push_back(std::make_unique<s::gui::win::Box>());
        rows.back()->setHorizontalGap(5);
        root.addChild(rows.back().get());
        for (int c = 0; c < 4; ++c) {
            leaves.push_back(std::make_unique<Leaf>(30 + c * 5, 200 + r * 10));
            rows.back()->addChild(leaves.back().get());
        }
        rows.back()->layout();
    }
    int width = 600;
    for (auto _ : state) {
        // Alternate sizes so every round really resizes the rows and moves
        // and resizes every control.
        width = width == 600 ? 601 : 600;
        root.setSize(width, 400);
    }
    for (auto& row : rows)
        row->removeAllChildren();
    root.removeAllChildren();
}
BENCHMARK(BM_LayoutFortyComponents)->Arg(0)->Arg(1)->ArgNames({"peers"})->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
