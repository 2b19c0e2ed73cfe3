// Number text against the standard library's shortest form, text to number against
// from_chars, on the same values; prints the two ratios after the runs. On a busy machine
// --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true steadies them.
#include <benchmark/benchmark.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "runtime/numbers/number_text.h"
#include "runtime/numbers/text_to_number.h"

namespace {

// A power of two, so the remainder that picks the next sample in each timed loop costs no
// division.
constexpr std::size_t kSampleCount = 1 << 12;

// Finite singles of any bit pattern: every exponent, subnormals and signs alike.
const std::vector<float>& randomSingles() {
  // Drawn once, on the first call, which each benchmark makes before its timed loop. The fixed
  // seed gives the same values in every run, so runs can be compared.
  static const std::vector<float> singles = [] {
    std::mt19937 random(12345);
    std::vector<float> drawn;
    while (drawn.size() < kSampleCount) {
      // The generator's result type may be wider than 32 bits, and bit_cast needs a source of
      // exactly the size of a float.
      const auto value = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
      if (std::isfinite(value)) drawn.push_back(value);
    }
    return drawn;
  }();
  return singles;
}

// The shortest texts of those singles, which both readers accept ("-3.4028235e+38").
const std::vector<std::string>& randomTexts() {
  static const std::vector<std::string> texts = [] {
    std::vector<std::string> written;
    for (float value : randomSingles()) {
      char text[32];
      // to_chars writes no closing NUL; the pointer it returns marks the end, and the string is
      // made from the range up to it.
      written.emplace_back(text, std::to_chars(text, text + sizeof text, value).ptr);
    }
    return written;
  }();
  return texts;
}

// The time includes making the string for each number, while ToCharsShortest writes into one
// buffer again and again.
void NumberText(benchmark::State& state) {
  const std::vector<float>& singles = randomSingles();
  std::size_t next = 0;
  for (auto _ : state) {
    std::string text = tolvy::numberText(singles[next++ % kSampleCount]);
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(NumberText);

void ToCharsShortest(benchmark::State& state) {
  const std::vector<float>& singles = randomSingles();
  std::size_t next = 0;
  char text[32];
  for (auto _ : state) {
    const auto result = std::to_chars(text, text + sizeof text, singles[next++ % kSampleCount]);
    benchmark::DoNotOptimize(result);
    // The result holds only a pointer and an error code. Without this the compiler could drop the
    // writes to the buffer, since nothing reads the characters.
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ToCharsShortest);

void TextToNumber(benchmark::State& state) {
  const std::vector<std::string>& texts = randomTexts();
  std::size_t next = 0;
  for (auto _ : state) {
    const double value = tolvy::textToNumber(texts[next++ % kSampleCount], {});
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(TextToNumber);

void FromChars(benchmark::State& state) {
  const std::vector<std::string>& texts = randomTexts();
  std::size_t next = 0;
  for (auto _ : state) {
    const std::string& text = texts[next++ % kSampleCount];
    // A double, although the texts were written from singles, so that both readers are timed
    // giving the same type.
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    benchmark::DoNotOptimize(result);
    benchmark::DoNotOptimize(value);
  }
}
BENCHMARK(FromChars);

// Keeps the CPU time per iteration of each benchmark, the median when repeated, to set
// the pairs side by side.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Times are kept under the bare function name, without the suffixes that options add.
  // Repetitions of 50, 52 and 70 ns leave 70 at first, then their median, 52, takes its place;
  // once a median is in, medians_ keeps later single runs from replacing it. The base class still
  // prints everything as usual.
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      if (run.run_type == Run::RT_Iteration && !medians_.contains(name)) {
        times_[name] = run.GetAdjustedCPUTime();
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        medians_.insert(name);
        times_[name] = run.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }

  // Prints nothing when either time is absent, as when a filter left that benchmark out, or when
  // the reference is zero and cannot divide. Both benchmarks must report in the same time unit for
  // the ratio to mean anything.
  void printRatio(const std::string& slower, const std::string& reference) const {
    const auto first = times_.find(slower);
    const auto second = times_.find(reference);
    if (first == times_.end() || second == times_.end() || second->second <= 0) return;
    std::printf("%s / %s: %.2f\n", slower.c_str(), reference.c_str(),
                first->second / second->second);
  }

 private:
  std::map<std::string, double> times_;
  std::set<std::string> medians_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has taken the library's own options out of argv, so whatever is left is unknown and
  // ends the program before any run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  // The names must be those of the benchmark functions, the keys under which the reporter stored
  // the times during the runs.
  reporter.printRatio("NumberText", "ToCharsShortest");
  reporter.printRatio("TextToNumber", "FromChars");
  benchmark::Shutdown();
  return 0;
}
