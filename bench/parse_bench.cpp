// Cutting and parsing a page reply: extractReplyBetween, parseRecordArray and one UpRow per record,
// on the stand-in's page of 50 records and on the same layout grown to 5,000 and 50,000.
// Prints ns per byte at each size; time per byte staying flat means time grows linearly.
// Then the same with the window's record bound on replies at the body cap: time and peak memory.
#include "Cutting.h"
#include "Measure.h"
#include "MedianReporter.h"
#include "PageReply.h"
#include "ServiceError.h"
#include "ServiceSettings.h"
#include "UpRow.h"

#include <benchmark/benchmark.h>

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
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

std::vector<UpRow> cutAndParse(const std::string& reply, std::size_t maxRecords = unboundedRecords)
{
    std::vector<UpRow> rows;
    const std::string cut = extractReplyBetween(reply, firstPageFirst, firstPageSecond);
    for (const Record& record : parseRecordArray(cut, maxRecords))
        rows.push_back(UpRow::fromRecord(record));
    return rows;
}

// ---- Bounded parse at the body cap -------------------------------------------------------------

constexpr std::size_t windowPageBound = 1000;  // the bound the window sets for a page
constexpr int boundedRepetitions = 5;
const std::size_t bodyCap = ServiceSettings{}.bodyCaps.page;

std::string envelope(const std::string& records)
{
    return R"({"code":0,"message":"0","ttl":1,"data":[)" + records + "]}";
}

// Records of the stand-in's layout, as many as fit under the cap.
std::string manyRecords()
{
    const std::size_t perRecord = replyOf(5000).size() / 5000 + 1;
    return pageReply(bodyCap / perRecord - 1);
}

// A page reply of the bound's number of records, each {"mid":N, then `members`}.
std::string boundedPage(const std::string& members)
{
    std::string records;
    for (std::size_t i = 0; i < windowPageBound; ++i)
        records += (i ? ",{\"mid\":" : "{\"mid\":") + std::to_string(i + 1) + "," + members + "}";
    return envelope(records);
}

// Each record with a name that holds markers and fills its share of the cap.
std::string longNames()
{
    std::string name;
    const std::string piece = "[官方]名字:[x]}";
    while (name.size() + piece.size() < bodyCap / windowPageBound - 40)
        name += piece;
    return boundedPage(R"("uname":")" + name + "\"");
}

// Each record with a long object of small members.
std::string wideRecords()
{
    std::string members = R"("k0":0)";
    for (std::size_t k = 1; members.size() < bodyCap / windowPageBound - 60; ++k)
        members += ",\"k" + std::to_string(k) + "\":0";
    return boundedPage(R"("uname":"a","o":{)" + members + "}");
}

// Resident memory in kB: now, and the peak since the last reset.
long statusKb(const std::string& field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return -1;
}

void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

// In a child process of its own, so that what earlier runs left allocated does not count.
void measureBoundedParse(const char* label, const std::function<std::string()>& make)
{
    const std::string reply = make();
    std::string outcome;
    std::vector<double> seconds;
    const long beforeKb = statusKb("VmRSS");
    resetPeakResident();
    for (int run = 0; run < boundedRepetitions; ++run) {
        const double start = wallSeconds();
        try {
            outcome = std::to_string(cutAndParse(reply, windowPageBound).size()) + " rows";
        } catch (const ServiceError& e) {
            outcome = std::string("refused: ") + e.what();
        }
        seconds.push_back(wallSeconds() - start);
    }
    std::printf("%-22s %9zu bytes  %7.1f ms  peak resident %6.1f MB (%5.1f MB before, the reply held)  %s\n", label,
                reply.size(), median(seconds) * 1000, statusKb("VmHWM") / 1024.0, beforeKb / 1024.0, outcome.c_str());
}

void reportBoundedParse()
{
    const std::vector<std::pair<const char*, std::function<std::string()>>> shapes = {
        {"many stand-in records", manyRecords}, {"long names", longNames}, {"wide records", wideRecords}};
    std::printf("\n== Bounded cut and parse at the body cap (%zu records at most; median of %d runs) ==\n",
                windowPageBound, boundedRepetitions);
    std::fflush(stdout);
    for (const auto& [label, make] : shapes) {
        const pid_t child = fork();
        if (child == 0) {
            measureBoundedParse(label, make);
            std::fflush(stdout);
            _exit(0);
        }
        waitpid(child, nullptr, 0);
    }
    std::printf("goal: at most ~1 s and 300 MB for any reply under the body cap\n");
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
    reportBoundedParse();
    return 0;
}
