// The convert module, bootpane-convert.so: what of bootpane-cli needs Qt's
// picture readers, libheif or Qt's writers, loaded only when a command
// needs a picture of theirs, so that every other command starts without
// them. It is built from the same sources as the program and installed
// beside it; the version keeps a module of another build from being used.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "cli/arguments.h"
#include "cli/command_line_files.h"
#include "cli/output.h"
#include "core/pixels/picture.h"
#include "texts/texts.h"

namespace bootpane::cli {

// Changed whenever the calls below change.
inline constexpr int kConvertModuleVersion = 1;
// The one symbol the module exports: a function returning its ConvertModule.
inline constexpr const char* kConvertModuleEntry = "bootpane_convert_module";

// What the program holds that the module's own copies of it must take over:
// the module is linked with the same libraries, each with its own state.
struct ModuleSetting {
  Language language;
  std::string terminalCodeset;  // the terminal's encoding (cli/terminal.h)
};

struct ConvertModule {
  int version;
  // `bootpane-cli convert`: prints its lines and errors; returns the exit
  // status, as the program's own commands do.
  int (*runConvert)(const ModuleSetting& setting, const Invocation& invocation, CommandLineFiles& files,
                    const Printing& print);
  // `picture` in the format `suffix` names ("jpg", "bmp") where Qt writes
  // it, into `bytes`; false where Qt writes no such format. Throws Error.
  bool (*encodePicture)(const ModuleSetting& setting, ConstPictureView picture, const std::string& suffix,
                        std::vector<std::uint8_t>& bytes);
};

using ConvertModuleEntry = const ConvertModule* (*)();

}  // namespace bootpane::cli
