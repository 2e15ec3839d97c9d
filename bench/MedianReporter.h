#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

// Google Benchmark's usual table, then a summary of the median repetition of each benchmark,
// keyed by one of its counters (rows, bytes). Plain text: the figures end up in logs and in the
// README.
class MedianReporter : public benchmark::ConsoleReporter {
public:
    explicit MedianReporter(std::string keyCounter)
        : ConsoleReporter(OO_Tabular), keyCounter_(std::move(keyCounter))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
                medians_[static_cast<std::size_t>(run.counters.at(keyCounter_).value)] = run;
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        printSummary(medians_);
    }

protected:
    virtual void printSummary(const std::map<std::size_t, Run>& medians) const = 0;

private:
    std::string keyCounter_;
    std::map<std::size_t, Run> medians_;
};
