// log |Gamma(x)| for code that runs on several threads: std::lgamma also
// writes the global signgam, a data race when two threads call it.
#pragma once

#include <math.h>

namespace tav {

inline double LogGamma(double x) {
  int sign = 0;
  return ::lgamma_r(x, &sign);
}

}  // namespace tav
