#pragma once
// Peak memory of a benchmark program: the process's maximum resident set size so far.
#include <sys/resource.h>

namespace tarnel::bench {

inline double MaxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;
}

}  // namespace tarnel::bench
