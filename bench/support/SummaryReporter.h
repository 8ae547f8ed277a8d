/*
 * Collects the x_realtime and voice_s counters of each run as ReportRuns receives them, keyed by
 * run name, and prints a table in Finalize. A median aggregate replaces a plain run of the same
 * name and is kept from then on; other aggregates and runs with errors are skipped. The peer's row
 * is found by its label. Each row's ratio is the peer's voice-seconds rate divided by the row's
 * own.
 */
#pragma once

#include "support/BenchCounters.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace vorlan::bench
{

// The console output, followed by a summary: each benchmark's real-time factor and, for the rendering ones, its
// cost per voice-second relative to the JUCE sampler peer measured in the same run. Repeated runs are summarised
// by their medians.
class SummaryReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            // Mean, standard deviation and other aggregates are not summarised; only plain runs
            // and medians are.
            if (run.error_occurred || (run.run_type == Run::RT_Aggregate && !median))
                continue;
            auto& row = rows[run.run_name.str()];
            // Once a median is stored, later plain repetitions of the same name do not overwrite
            // it.
            if (row.fromMedian && !median)
                continue;
            row.fromMedian = median;
            row.repetitions = median ? static_cast<int>(run.repetitions) : 1;
            row.realtime = counter(run, realtimeCounter);
            row.voiceSeconds = counter(run, voiceSecondsCounter);
            // Set only when a row is first seen, to the map's size just after insertion, so rows
            // print in the order they first reported.
            row.order = row.order < 0 ? static_cast<int>(rows.size()) : row.order;
            if (run.report_label == peerLabel)
                peerName = run.run_name.str();
        }
    }

    void Finalize() override
    {
        benchmark::ConsoleReporter::Finalize();
        if (rows.empty())
            return;
        // 0 when no peer ran, which leaves every ratio as "-".
        const double peer = peerName.empty() ? 0.0 : rows[peerName].voiceSeconds;
        std::printf("\nSummary on %u cores (medians where repeated)\n", std::thread::hardware_concurrency());
        std::printf("%-44s %14s %26s\n", "benchmark", "x real time", "cost per voice-s vs JUCE");
        std::map<int, std::string> ordered;
        for (const auto& [name, row] : rows)
            ordered[row.order] = name;
        for (const auto& [order, name] : ordered)
        {
            const Row& row = rows[name];
            char ratio[32] = "-";
            if (peer > 0.0 && row.voiceSeconds > 0.0)
                std::snprintf(ratio, sizeof ratio, "%.3f", peer / row.voiceSeconds);
            // Rows without a real-time counter are not printed.
            if (row.realtime > 0.0)
                std::printf("%-44s %14.2f %26s\n", name.c_str(), row.realtime, ratio);
        }
        std::fflush(stdout);
    }

private:
    struct Row
    {
        double realtime = 0.0;
        double voiceSeconds = 0.0;
        bool fromMedian = false;
        int repetitions = 1;
        int order = -1;
    };

    static double counter(const Run& run, const char* name)
    {
        const auto found = run.counters.find(name);
        // A counter the run lacks reads as 0.
        return found == run.counters.end() ? 0.0 : found->second.value;
    }

    std::map<std::string, Row> rows;
    std::string peerName;
};

// Runs the benchmarks that the command line selects with a SummaryReporter; the value for main to return.
inline int runBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Unrecognised flags end the run with 1 before any benchmark starts.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

} // namespace vorlan::bench
