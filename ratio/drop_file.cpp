#include "ratio/drop_file.h"

namespace tolvy::ratio {

std::string dropFilePath(std::string_view) { return "Door.SYS"; }
LineTable readDropFile(TextFiles&, std::string_view) { return {}; }
CallerFigures pickCallerFigures(const LineTable&) { return {}; }

}  // namespace tolvy::ratio
