/*
 * Prints the usual console table while noting each benchmark's time by name, then sets the times
 * against the targets once all runs are in. Times are kept in seconds whatever unit a benchmark
 * reports in, so those shown in different units can still be divided. Medians are held apart from
 * single runs and take precedence over them.
 */
#include "benchmarks/ratio_report.h"

#include <stdio.h>

#include <ostream>

namespace bench {

RatioReporter::RatioReporter(const Target *targets, size_t count, OutputOptions options)
    : benchmark::ConsoleReporter(options), targets_(targets, targets + count) {}

void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
  benchmark::ConsoleReporter::ReportRuns(runs);
  for (const Run &run : runs) {
    // A run ended by SkipWithError records no time, so its row is later left out or shown without
    // a ratio.
    if (run.error_occurred) continue;
    const std::string &name = run.run_name.function_name;
    // The adjusted time is per iteration in the run's own unit: 250 microseconds / 1e6 = 0.00025
    // seconds.
    double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    if (!run.report_label.empty()) labels_[name] = run.report_label;
    // Means, deviations and other aggregates must not reach seconds_, where they would replace a
    // measured time.
    if (run.run_type == Run::RT_Aggregate) {
      if (run.aggregate_name == "median") medians_[name] = seconds;
      continue;
    }
    // Without a median, the last repetition stands.
    seconds_[name] = seconds;
  }
}

// On false, out is left as it was.
bool RatioReporter::Seconds(const std::string &name, double *out) const {
  auto median = medians_.find(name);
  if (median != medians_.end()) {
    *out = median->second;
    return true;
  }
  auto single = seconds_.find(name);
  if (single == seconds_.end()) return false;
  *out = single->second;
  return true;
}

std::string RatioReporter::Describe(const std::string &name) const {
  auto label = labels_.find(name);
  return label == labels_.end() ? name : name + " [" + label->second + "]";
}

// 2.5e-5 seconds becomes "25.00 us". Milliseconds are the largest unit, so 2 seconds reads
// "2000.00 ms".
static std::string FormatTime(double seconds) {
  char text[32];
  if (seconds < 1e-6)
    snprintf(text, sizeof(text), "%.2f ns", seconds * 1e9);
  else if (seconds < 1e-3)
    snprintf(text, sizeof(text), "%.2f us", seconds * 1e6);
  else
    snprintf(text, sizeof(text), "%.2f ms", seconds * 1e3);
  return text;
}

void RatioReporter::Finalize() {
  std::ostream &out = GetOutputStream();
  out << "\nAgainst the limits (real time per iteration; medians when repeated):\n";
  char line[512];
  for (const Target &t : targets_) {
    double subject = 0.0;
    if (!Seconds(t.subject, &subject)) continue;   // filtered out or failed
    std::string verdict;
    if (t.maxNanoseconds > 0.0) {
      // The time limit is strict: 1.2e-8 seconds is 12 ns and meets a target of 20, while exactly
      // 20 misses it.
      bool met = subject * 1e9 < t.maxNanoseconds;
      snprintf(line, sizeof(line), "target < %.0f ns: %s", t.maxNanoseconds, met ? "met" : "MISSED");
      // Copied out, because line is written again below.
      verdict = line;
    }
    double limit = 0.0;
    // The test for a positive time keeps the division below from dividing by zero.
    if (t.limit != NULL && Seconds(t.limit, &limit) && limit > 0.0) {
      double ratio = subject / limit;
      std::string target = "no target";
      if (t.maxRatio > 0.0) {
        // The ratio limit includes its own value. The test uses the unrounded ratio, so 1.302
        // against 1.3 is printed as 1.30x and still counts as missed.
        snprintf(line, sizeof(line), "target <= %.1fx: %s", t.maxRatio, ratio <= t.maxRatio ? "met" : "MISSED");
        target = line;
      }
      snprintf(line, sizeof(line), "  %-48s %10s\n  %-48s %10s   ratio %6.2fx   %s%s%s\n", Describe(t.subject).c_str(),
               FormatTime(subject).c_str(), t.limit, FormatTime(limit).c_str(), ratio, target.c_str(),
               verdict.empty() ? "" : "; ", verdict.c_str());
    } else {
      snprintf(line, sizeof(line), "  %-48s %10s   %s\n", Describe(t.subject).c_str(), FormatTime(subject).c_str(),
               verdict.empty() ? "no limit measured" : verdict.c_str());
    }
    out << line;
  }
  out.flush();
}

}  // namespace bench
