// Speed of the callers-log scan over an in-memory log, with the block scanner (vector or
// portable bitmap pass) and with the exact line reader alone. Bytes per second of log.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "analysis/callers_log.h"
#include "analysis/log_scan.h"
#include "platform/console.h"
#include "platform/text_stream.h"
#include "tools/callers_log_gen.h"

namespace {

constexpr std::size_t kLogBytes = 16 << 20;  // stays in the last-level cache, as read() buffers do

// One generated log for every benchmark, with the reader's slack after it.
const std::string& log_text() {
  static const std::string text = [] {
    callers_log_gen::Options options;
    options.seed = 7;
    options.bytes = kLogBytes;
    std::string log = callers_log_gen::generate_string(options);
    log.append(nuvik::platform::kReadSlack, '\0');
    return log;
  }();
  return text;
}

enum class Reader { block_vector, block_avx2, block_portable, exact };

// `shown`: the caller numbers go to the console's progress row, as when a terminal shows it.
void scan(benchmark::State& state, Reader reader, char flag, bool shown = true) {
  const std::string& storage = log_text();
  const std::string_view log(storage.data(), storage.size() - nuvik::platform::kReadSlack);
  nuvik::scan::use_block_scanner(reader != Reader::exact);
  nuvik::scan::use_bitmap_pass(reader == Reader::block_portable ? nuvik::scan::BitmapPass::portable
                               : reader == Reader::block_avx2   ? nuvik::scan::BitmapPass::avx2
                                                                : nuvik::scan::BitmapPass::best);
  std::int64_t total = 0;
  for (auto _ : state) {
    nuvik::platform::TextReader text = nuvik::platform::text_reader_for_memory(log);
    nuvik::CallerTally tally;
    nuvik::ScanOptions options;
    options.exclude_local = flag == 'N';
    options.numbers_shown = shown;
    benchmark::DoNotOptimize(nuvik::scan_callers_log(text, tally, options));
    total = tally.total;
  }
  nuvik::scan::use_block_scanner(true);
  nuvik::scan::use_bitmap_pass(nuvik::scan::BitmapPass::best);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(log.size()));
  state.counters["callers"] = static_cast<double>(total);
}

}  // namespace

BENCHMARK_CAPTURE(scan, block_vector, Reader::block_vector, 'Y')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, block_vector_no_terminal, Reader::block_vector, 'Y', false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, block_vector_local_excluded, Reader::block_vector, 'N')
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, block_avx2_no_terminal, Reader::block_avx2, 'Y', false)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, block_portable, Reader::block_portable, 'Y')->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(scan, exact_lines, Reader::exact, 'Y')->Unit(benchmark::kMillisecond);
