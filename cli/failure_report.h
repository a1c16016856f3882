// How a failure meets the user: one line on standard error that names what
// it is about, the slot first unless the error's own text names it ("slot 3:
// tiny.bmp: Bitmap image is not valid", "huge.bmp: Slot 6: an image of ..."),
// worded from the failure's data in the line's language.
#pragma once

#include <exception>
#include <ostream>
#include <string>

#include "cli/arguments.h"
#include "core/commands/command_report.h"

namespace bootpane::cli {

// The line of a pack's or an unpack's failure: the slot and the file it
// befell, each unless the error's own text tells it, then the text with the
// system's reason. A picture refused for its size is worded from its sides.
std::string DescribeFailure(const FailureCause& cause);

// Prints `failure` as the program reports every error and gives the exit
// status: a usage error as one line and where to read more (2), any other
// as one line (1). The lines printed so far on `out` come first.
int ReportFailure(std::exception_ptr failure, std::ostream& out, std::ostream& err);

}  // namespace bootpane::cli
