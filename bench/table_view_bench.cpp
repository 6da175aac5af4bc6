// Appending one row and reloading the table, as a folder scan does for every image, should
// cost the same whether the table holds 500 or 5000 rows. Compare the per-row times (or
// items_per_second) of the two sizes in one run.
//
// Needs an X display; run it as
//   scripts/with-display build/bench/table_view_bench
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "tk/interp.h"
#include "tk/widget.h"
#include "ui/table_view.h"

namespace {

std::vector<std::string> row_for(long long i) {
  return {"image " + std::to_string(i) + ".png", "1920 x 1080", "PNG", "12.35 KB"};
}

// A table holding `rows` rows; each timed step appends and reloads a batch more.
void BM_AppendReloadPerRow(benchmark::State& state) {
  const long long rows = state.range(0);
  constexpr int kBatch = 200;
  tk::Interp interp;
  tk::Root root(interp);
  std::vector<ui::ColumnDef> columns(4);
  columns[0].text = "File Name";
  columns[1].text = "Dimension";
  columns[2].text = "Format";
  columns[3].text = "Size";
  ui::TableView table(root, columns, {}, true, "", 10);
  table.pack({"-fill", "both", "-expand", 1});
  interp.update();
  for (auto _ : state) {
    state.PauseTiming();
    table.remove_all_rows();
    for (long long i = 0; i < rows; ++i) {
      table.append_row(row_for(i));
      table.reload();
    }
    state.ResumeTiming();
    for (int i = 0; i < kBatch; ++i) {
      table.append_row(row_for(rows + i));
      table.reload();
    }
    state.PauseTiming();
    interp.update();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  state.counters["rows_before"] = static_cast<double>(rows);
}

BENCHMARK(BM_AppendReloadPerRow)
    ->Arg(500)
    ->Arg(5000)
    ->Iterations(10)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
