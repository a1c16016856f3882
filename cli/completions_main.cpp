// Writes the completions into the folder given: bootpane-cli.bash,
// _bootpane-cli (zsh) and bootpane-cli.fish.
#include <fstream>
#include <iostream>

#include "cli/completions.h"

int main(int argc, char** argv) {
  // Status 2 means a wrong call, and 1 means a file that could not be written.
  if (argc != 2) {
    std::cerr << "usage: bootpane_completions FOLDER\n";
    return 2;
  }
  const std::string folder = argv[1];
  const std::pair<const char*, std::string> files[] = {
      {"/bootpane-cli.bash", bootpane::cli::BashCompletion()},
      {"/_bootpane-cli", bootpane::cli::ZshCompletion()},
      {"/bootpane-cli.fish", bootpane::cli::FishCompletion()},
  };
  std::error_code ignored;
  for (const auto& [name, text] : files) {
    // Binary mode writes the text byte for byte, with "\n" line ends; each name already starts
    // with its "/".
    std::ofstream out(folder + name, std::ios::binary);
    out << text;
    // The flush fails when the stream has already failed, so a failed open or write is caught
    // here.
    if (!out.flush()) {
      std::cerr << "bootpane_completions: cannot write " << folder << name << '\n';
      return 1;
    }
  }
  return 0;
}
