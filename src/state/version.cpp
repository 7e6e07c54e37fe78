/*
 * Hands out the version text fixed when the program is built.
 */
#include "state/state.h"

namespace tav {

const char* ProgramVersion() { return TAVOLIN_VERSION; }

}  // namespace tav
