// Placeholder until the command is built; removed with its real file.
#include <stdexcept>

#include "state/state.h"

namespace tav {
void LoadFrequencyTableFile(AppState&, FrontEnd&) { throw std::logic_error("This command is not available yet"); }
void RelabelFrequencyTable(AppState&) { throw std::logic_error("This command is not available yet"); }
void AddSyntheticFrequencies(AppState&) { throw std::logic_error("This command is not available yet"); }
}  // namespace tav
