// The convert module (cli/convert_module.h), found beside the program and
// loaded at the first command that needs it.
#pragma once

#include "cli/convert_module.h"
#include "cli/picture_file.h"

namespace bootpane::cli {

// The module, loaded once; a Failure of one line where it cannot be.
const ConvertModule& LoadConvertModule();

// The program's language and terminal, for the module's copies of them.
ModuleSetting ModuleSettingNow();

// Formats other than PNG, written by the module's Qt writers.
OtherFormat OtherFormatsOfModule();

}  // namespace bootpane::cli
