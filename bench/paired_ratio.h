#pragma once
// Ratios from pairs: each iteration times the measured work and its baseline
// back to back, so both see the same machine, and the median of the per-pair
// ratios is reported. Two separate benchmark runs, divided afterwards, can see
// different page caches and different loads on the other core. The spread of
// the ratios and the fastest of each side are printed beside the median: on a
// machine whose speed changes from second to second (a shared virtual
// machine) they show how much of a figure is the machine's.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

class PairedRatios {
public:
    using Clock = std::chrono::steady_clock;

    static double secondsSince(Clock::time_point start)
    {
        return std::chrono::duration<double>(Clock::now() - start).count();
    }

    void add(const std::string& name, double measured, double baseline)
    {
        if (baseline <= 0)
            return;
        m_ratios[name].push_back(measured / baseline);
        Fastest& fastest = m_fastest[name];
        fastest.measured = std::min(fastest.measured, measured);
        fastest.baseline = std::min(fastest.baseline, baseline);
    }
    double median(const std::string& name) const
    {
        auto found = m_ratios.find(name);
        if (found == m_ratios.end() || found->second.empty())
            return 0;
        std::vector<double> sorted = found->second;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // One line per ratio: the paired median against its target.
    void print(const std::string& name, double target) const
    {
        auto found = m_ratios.find(name);
        if (found == m_ratios.end() || found->second.empty()) {
            std::printf("%-44s not measured\n", name.c_str());
            return;
        }
        const double value = median(name);
        std::printf("%-44s %6.2f  median of %zu pairs (target <= %.2f)%s\n", name.c_str(), value, found->second.size(),
            target, value <= target ? "" : "  MISSED");
        const auto [lowest, highest] = std::minmax_element(found->second.begin(), found->second.end());
        const Fastest& fastest = m_fastest.at(name);
        std::printf("%-44s pairs %.2f to %.2f; fastest of each side %.2f\n", "", *lowest, *highest,
            fastest.measured / fastest.baseline);
    }

private:
    struct Fastest {
        double measured = 1e300, baseline = 1e300;
    };
    std::map<std::string, std::vector<double>> m_ratios;
    std::map<std::string, Fastest> m_fastest;
};
