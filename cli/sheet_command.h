// `bootpane-cli sheet` and `bootpane-cli testcard`: pictures to look at
// before flashing, drawn by the core (core/sheets/).
#pragma once

#include <ostream>

#include "cli/arguments.h"
#include "cli/picture_file.h"
#include "core/files/file_system.h"

namespace bootpane::cli {

// The container's eight slots in one picture, as a PNG or in the format
// `otherFormat` writes. `lines` gets the line that names what was written,
// unless quiet.
int RunSheet(const Invocation& invocation, FileSystem& files, std::ostream& lines, const OtherFormat& otherFormat);

// A test card of the size given, written as a slot BMP.
int RunTestcard(const Invocation& invocation, FileSystem& files, std::ostream& lines);

}  // namespace bootpane::cli
