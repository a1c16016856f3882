// The command line of bootpane-cli: which command, and the paths it names.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>

#include "startupres.h"

namespace bootpane::cli {

enum class Command { Help, Info, Unpack, Pack };

struct Invocation {
  Command command = Command::Help;
  QString file;       // info, unpack: the container
  QString directory;  // unpack: -C DIR; pack: the folder of 1.bmp ... 8.bmp
  QString output;     // pack: -o OUT
  // pack with N=FILE arguments: the file of each slot, empty where none was
  // given; all empty when the slots come from `directory`.
  std::array<QString, kSlotCount> slotFiles;
  bool slotsGiven = false;
};

// A command line that does not fit the usage; what() says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `arguments` without the program name. Throws UsageError.
Invocation ParseArguments(const QStringList& arguments);

// The synopsis lines, and the full --help text.
QString UsageText();
QString HelpText();

}  // namespace bootpane::cli
