// The figures of a benchmark: a measure and its reference run in turn, their medians, the ratio of each
// pair with its spread, and the row that scripts/bench.sh gathers into one table. A ratio is taken pair by
// pair, so a machine whose speed drifts between rounds still compares like with like.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace kvbench {

struct Spread {
    double median = 0, lo = 0, hi = 0;
};

// Median, least and greatest of v (all 0 when v is empty).
Spread Summarise(std::vector<double> v);
// The value below which a share p (0..1) of v lies.
double Percentile(std::vector<double> v, double p);

struct Paired {
    std::vector<double> ours, ref;
    std::vector<double> Ratios() const; // ours / ref, pair by pair
};

// Runs the measure and its reference in turn `rounds` times, the reference first in every other round.
Paired Interleave(int rounds, const std::function<double()>& ours, const std::function<double()>& ref);

// How a ratio is judged: at most or at least the bound, or only reported.
struct Goal {
    enum Kind { AtMost, AtLeast, None } kind = None;
    double bound = 0;
    static Goal Max(double b) { return {AtMost, b}; }
    static Goal Min(double b) { return {AtLeast, b}; }
    static Goal Report() { return {}; }
    bool Met(double v) const { return kind == None || (kind == AtMost ? v <= bound : v >= bound); }
    std::string Text() const;
};

// One row of the table: the medians of both sides with their unit, and the median ratio with its spread.
// Returns whether the goal is met.
bool Row(const std::string& measure, const Paired& p, const char* unit, Goal goal);
// A row of one figure judged on its own (the reference is a fixed value, such as 0 allocations).
bool ValueRow(const std::string& measure, double ours, const std::string& ref, const char* unit, Goal goal);
// The same for a figure measured several times: its median is judged, its least and greatest shown.
bool ValueRow(const std::string& measure, const std::vector<double>& runs, const std::string& ref,
              const char* unit, Goal goal);

// A figure with a unit, with three significant digits or more.
std::string Figure(double v, const char* unit);

} // namespace kvbench
