// A console reporter that also keeps each benchmark's time per iteration,
// CPU and wall clock, for the ratios a program prints after its runs.
#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class RunTimesReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            cpu[run.benchmark_name()] = run.GetAdjustedCPUTime();
            real[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // measured / baseline from one of the maps; false when either is missing.
    static bool ratio(const std::map<std::string, double>& times, const std::string& measured,
                      const std::string& baseline, double& result) {
        const auto m = times.find(measured), b = times.find(baseline);
        if (m == times.end() || b == times.end() || b->second <= 0) return false;
        result = m->second / b->second;
        return true;
    }

    std::map<std::string, double> cpu, real;
};
