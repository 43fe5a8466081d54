// What one fuzz input may cost. A size bomb that passes every check of a
// reader still costs time or memory; a fuzzer only reports what crashes, so
// each target puts a bound on both:
//   - time: an InputBudget around the work; an input that takes more CPU
//     time than the budget is reported and ended with abort(), so libFuzzer
//     keeps it like any crash. CPU time, not wall time: a busy machine does
//     not make an input slow. The targets give 5 s: a 4 KB input may stand
//     for a million pixels, and a few passes over them in the instrumented
//     build take a second or two; the bombs this catches take far longer.
//   - memory: the libFuzzer flags a target's OPTIONS give (scripts/fuzz.sh
//     passes them): -malloc_limit_mb for one allocation, -rss_limit_mb for
//     the process.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <time.h>

class InputBudget {
 public:
  explicit InputBudget(double seconds) : limit_(seconds), start_(now()) {}
  ~InputBudget() {
    const double spent = now() - start_;
    if (spent <= limit_) return;
    fprintf(stderr, "==fuzz input budget== one input took %.2f s of CPU time (budget %.2f s)\n", spent, limit_);
    abort();
  }
  InputBudget(const InputBudget&) = delete;
  InputBudget& operator=(const InputBudget&) = delete;

 private:
  static double now() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
  }
  double limit_;
  double start_;
};
