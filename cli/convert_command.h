// `bootpane-cli convert`: one picture into OUT, or several into a folder,
// each as the device shows it; OUT's suffix says the format.
#pragma once

#include "cli/arguments.h"
#include "cli/command_line_files.h"
#include "cli/output.h"

namespace bootpane::cli {

int RunConvert(const Invocation& invocation, CommandLineFiles& files, const Printing& print);

}  // namespace bootpane::cli
