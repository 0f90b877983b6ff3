#pragma once
// A console reporter that also keeps each benchmark's real time per
// iteration, so a benchmark program can print ratios between them at the end.
// A run that reported an error gives no time: its work was not done in full.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                m_seconds[run.benchmark_name()] = run.GetAdjustedRealTime() / timeUnitDivisor(run.time_unit);
        ConsoleReporter::ReportRuns(runs);
    }
    // Real seconds per iteration of the benchmark whose name starts with `prefix`.
    double seconds(const std::string& prefix) const
    {
        for (const auto& [name, value] : m_seconds)
            if (name.rfind(prefix, 0) == 0)
                return value;
        return 0;
    }
    // With a target, a ratio above it is marked MISSED.
    void printRatio(const char* label, const std::string& measured, const std::string& baseline,
        std::optional<double> target = std::nullopt) const
    {
        double a = seconds(measured), b = seconds(baseline);
        if (a > 0 && b > 0) {
            std::printf("%-48s %8.3f  (%s %.3f ms / %s %.3f ms)", label, a / b, measured.c_str(), a * 1e3,
                baseline.c_str(), b * 1e3);
            if (target)
                std::printf(" (target <= %.0f)%s", *target, a / b <= *target ? "" : "  MISSED");
            std::printf("\n");
        } else {
            std::printf("%-48s not measured\n", label);
        }
    }

private:
    static double timeUnitDivisor(benchmark::TimeUnit unit)
    {
        switch (unit) {
        case benchmark::kNanosecond:
            return 1e9;
        case benchmark::kMicrosecond:
            return 1e6;
        case benchmark::kMillisecond:
            return 1e3;
        default:
            return 1;
        }
    }
    std::map<std::string, double> m_seconds;
};
