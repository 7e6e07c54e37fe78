// Placeholder until the command is built; removed with its real file.
#include <stdexcept>

#include "state/state.h"

namespace tav {
void Button2Click(AppState&, FrontEnd&) { throw std::logic_error("This command is not available yet"); }
}  // namespace tav
