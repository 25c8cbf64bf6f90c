// Medians, spreads and the table rows of the benchmarks.
#include "benchtable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace kvbench {

// Turns timed runs into printed table rows. Interleave fills a Paired with one value of each side
// per round, Ratios divides them pair by pair, and Summarise reduces any list to median, least and
// greatest. The row functions judge a median or single figure against a Goal, format it through
// Figure and hand the text to PrintRow, the one place that writes a row. Lists are taken by value
// where they get sorted, so the caller's order, and with it the pairing, stays intact.
Spread Summarise(std::vector<double> v) {
    if (v.empty())
        return {};
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    // An even count has no middle element, so the two around it are averaged: 1, 2, 3, 4 gives (2
    // + 3) / 2 = 2.5.
    const double mid = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    return {mid, v.front(), v.back()};
}

double Percentile(std::vector<double> v, double p) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    // Ten values and p = 0.5 pick index 5; p = 1 would give index 10 and is held at 9, the last.
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size())));
    return v[i];
}

std::vector<double> Paired::Ratios() const {
    std::vector<double> r;
    // Surplus values of the longer list are ignored. A reference of 0 yields a ratio of 0 instead
    // of a division, so later pairs keep their place.
    for (size_t i = 0; i < ours.size() && i < ref.size(); ++i)
        r.push_back(ref[i] != 0 ? ours[i] / ref[i] : 0);
    return r;
}

Paired Interleave(int rounds, const std::function<double()>& ours, const std::function<double()>& ref) {
    Paired p;
    for (int i = 0; i < rounds; ++i) {
        // Swapping the order each round keeps either side from always gaining or losing by running
        // second.
        if (i % 2) {
            p.ref.push_back(ref());
            p.ours.push_back(ours());
        } else {
            p.ours.push_back(ours());
            p.ref.push_back(ref());
        }
    }
    return p;
}

std::string Goal::Text() const {
    if (kind == None)
        return "-";
    char t[32];
    snprintf(t, sizeof t, "%s %.2f", kind == AtMost ? "<=" : ">=", bound);
    return t;
}

// Three significant digits at least, no exponent: the table is read by people.
std::string Figure(double v, const char* unit) {
    char t[64];
    const double a = std::fabs(v);
    // 123.4 prints as 123, 12.34 as 12.3, 1.234 as 1.23 and 0.1234 as 0.123.
    const int decimals = a >= 100 ? 0 : a >= 10 ? 1 : a >= 1 ? 2 : 3;
    snprintf(t, sizeof t, "%.*f%s%s", decimals, v, *unit ? " " : "", unit);
    return t;
}

namespace {

// "@row" lines are what scripts/bench.sh keeps; fields are separated by '|'.
void PrintRow(const std::string& measure, const std::string& ours, const std::string& ref,
              const std::string& ratio, const std::string& spread, const Goal& goal, bool met) {
    printf("@row|%s|%s|%s|%s|%s|%s|%s\n", measure.c_str(), ours.c_str(), ref.c_str(), ratio.c_str(),
           spread.c_str(), goal.Text().c_str(),
           goal.kind == Goal::None ? "-"
           : met                   ? "met"
                                   : "MISSED");
    fflush(stdout);
}

} // namespace

bool Row(const std::string& measure, const Paired& p, const char* unit, Goal goal) {
    // The median of the ratios, not the ratio of the medians: ours 2, 3, 10 against 1, 3, 4 gives
    // 2, although both printed medians are 3.
    const Spread r = Summarise(p.Ratios());
    char ratio[32], spread[48];
    snprintf(ratio, sizeof ratio, "%.3f", r.median);
    snprintf(spread, sizeof spread, "%.3f-%.3f (n=%zu)", r.lo, r.hi, p.Ratios().size());
    const bool met = goal.Met(r.median);
    PrintRow(measure, Figure(Summarise(p.ours).median, unit), Figure(Summarise(p.ref).median, unit), ratio,
             spread, goal, met);
    return met;
}

bool ValueRow(const std::string& measure, double ours, const std::string& ref, const char* unit, Goal goal) {
    const bool met = goal.Met(ours);
    PrintRow(measure, Figure(ours, unit), ref, "-", "-", goal, met);
    return met;
}

bool ValueRow(const std::string& measure, const std::vector<double>& runs, const std::string& ref,
              const char* unit, Goal goal) {
    const Spread s = Summarise(runs);
    const bool met = goal.Met(s.median);
    char spread[64];
    snprintf(spread, sizeof spread, "%s-%s (n=%zu)", Figure(s.lo, "").c_str(), Figure(s.hi, unit).c_str(),
             runs.size());
    PrintRow(measure, Figure(s.median, unit), ref, "-", spread, goal, met);
    return met;
}

} // namespace kvbench
