// Freeing a closed tree of widgets with Widget::Collect: a flat tree (N children under one
// parent), a chain N deep made parent first, and a chain made child first, where each widget
// becomes collectable only after a widget later in the list is freed. The tree is built outside
// the timed part; each iteration times the one Collect call that frees all N + 1 widgets.
#include "utils/gui/Widget.h"

#include <benchmark/benchmark.h>

using namespace Nimbrel;
using Utils::GUI::Widget;

namespace widget_bench {

enum class Shape { Flat, Deep, DeepChildFirst };

// Builds the tree and returns its root; the caller's references are handed to the parents.
Widget* Build(Shape shape, int n)
{
    if (shape == Shape::DeepChildFirst) {
        Widget* below = new Widget(nullptr);
        for (int i = 0; i < n; ++i) {
            auto* above = new Widget(nullptr);
            above->AddChild(below);
            below = above;
        }
        return below;
    }
    auto* root = new Widget(nullptr);
    Widget* parent = root;
    for (int i = 0; i < n; ++i) {
        auto* child = new Widget(nullptr);
        parent->AddChild(child);
        if (shape == Shape::Deep)
            parent = child;
    }
    return root;
}

void BM_Collect(benchmark::State& state, Shape shape)
{
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Build(shape, n)->Close();
        state.ResumeTiming();
        const int freed = Widget::Collect();
        if (freed != n + 1)
            state.SkipWithError("Collect did not free the whole tree");
    }
    state.SetItemsProcessed(state.iterations() * (n + 1));
}

BENCHMARK_CAPTURE(BM_Collect, Flat, Shape::Flat)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Collect, Deep, Shape::Deep)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Collect, DeepChildFirst, Shape::DeepChildFirst)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMicrosecond);

}  // namespace widget_bench
