// Cutting and parsing a page reply: extractBetween, parseRecordArray and one UpRow per record,
// on the stand-in's page of 50 records and on the same layout grown to 5,000 and 50,000.
// Prints ns per byte at each size; time per byte staying flat means time grows linearly.
#include "Cutting.h"
#include "Measure.h"
#include "MedianReporter.h"
#include "PageReply.h"
#include "UpRow.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

const std::vector<std::int64_t> recordCounts = {50, 5000, 50000};
constexpr int repetitions = 9;

const std::string& replyOf(std::size_t count)
{
    static std::map<std::size_t, std::string> replies;
    auto it = replies.find(count);
    if (it == replies.end())
        it = replies.emplace(count, pageReply(count)).first;
    return it->second;
}

std::vector<UpRow> cutAndParse(const std::string& reply)
{
    std::vector<UpRow> rows;
    for (const Record& record : parseRecordArray(extractBetween(reply, firstPageFirst, firstPageSecond)))
        rows.push_back(UpRow::fromRecord(record));
    return rows;
}

void BM_CutParseRows(benchmark::State& state)
{
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::string& reply = replyOf(count);
    double total = 0;
    for (auto _ : state) {
        const double start = wallSeconds();
        auto rows = cutAndParse(reply);
        benchmark::DoNotOptimize(rows.data());
        const double elapsed = wallSeconds() - start;
        if (rows.size() != count)
            state.SkipWithError("wrong number of rows");
        state.SetIterationTime(elapsed);
        total += elapsed;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["bytes"] = static_cast<double>(reply.size());
    state.counters["ns_per_byte"] = total * 1e9 / (iterations * static_cast<double>(reply.size()));
    state.counters["us_per_page"] = total * 1e6 / iterations;
}

class SummaryReporter : public MedianReporter {
public:
    SummaryReporter() : MedianReporter("bytes") {}

protected:
    void printSummary(const std::map<std::size_t, Run>& medians) const override
    {
        std::printf("\n== Cutting and parsing (median of %d repetitions, interleaved) ==\n", repetitions);
        double smallest = 0;
        for (const auto& [bytes, run] : medians) {
            const double nsPerByte = run.counters.at("ns_per_byte").value;
            if (smallest == 0)
                smallest = nsPerByte;
            std::printf("%-22s %9zu bytes  %8.3f ms/reply  %6.2f ns/byte  (x%.2f of the 50-record ns/byte)\n",
                        run.benchmark_name().c_str(), bytes, run.counters.at("us_per_page").value / 1000, nsPerByte,
                        nsPerByte / smallest);
        }
        std::printf("goal: ns/byte flat across sizes (linear), page of 50 well under 1 ms\n");
    }
};

}  // namespace

BENCHMARK(BM_CutParseRows)
    ->ArgsProduct({recordCounts})
    ->ArgName("records")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(repetitions)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv)
{
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    for (const std::int64_t records : recordCounts)
        replyOf(static_cast<std::size_t>(records));  // built before any timing starts
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
