// Placeholder until the frequency table is built; removed with its real file.
#include <stdexcept>

#include "data/frequencies.h"

namespace tav {
void ReadFrequencyTable(const TextGrid&, const FrequencyLayout&, RealMatrix&, IntegerMatrix&) {
  throw std::logic_error("This command is not available yet");
}
}  // namespace tav
