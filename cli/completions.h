// The shell completions of bootpane-cli, written from the one table of its
// commands and options (cli/arguments.h), so that they offer exactly what
// the parser takes.
#pragma once

#include <string>

namespace bootpane::cli {

std::string BashCompletion();
std::string ZshCompletion();
std::string FishCompletion();

}  // namespace bootpane::cli
