// The console report, followed by each subject's time beside the time of
// the limit it is measured against, both from the same run.
#ifndef TESSARY_BENCHMARKS_RATIO_REPORT_H
#define TESSARY_BENCHMARKS_RATIO_REPORT_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace bench {

struct Target {
  const char *subject;    // benchmark function names
  const char *limit;      // null: the subject has an absolute target only
  double maxRatio;        // subject / limit; 0 for none
  double maxNanoseconds;  // per iteration; 0 for none
};

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter(const Target *targets, size_t count, OutputOptions options);
  void ReportRuns(const std::vector<Run> &runs) override;
  void Finalize() override;

 private:
  std::vector<Target> targets_;
  std::map<std::string, double> seconds_;   // per iteration, real time
  std::map<std::string, double> medians_;   // the same, when repetitions gave a median
  std::map<std::string, std::string> labels_;
  std::string Describe(const std::string &name) const;
  bool Seconds(const std::string &name, double *out) const;
};

}  // namespace bench

#endif
