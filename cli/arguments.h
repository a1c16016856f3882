// The command line of bootpane-cli: which command, its options and the paths
// it names. Parsed by QCommandLineParser, one parser per command, so that
// every command takes the usual forms (-oFILE, --output=FILE, --, ...).
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <stdexcept>

#include "core/container/startupres.h"

namespace bootpane::cli {

enum class Command { Help, Version, Info, Unpack, Pack, Convert, Sheet, Testcard };

// "-": standard input for info and unpack, standard output for pack and convert.
inline const QString kStandardStream = QStringLiteral("-");

struct Invocation {
  Command command = Command::Help;
  Command helpTopic = Command::Help;  // help: the command to explain; Help for all of them
  QString file;                       // info, unpack, sheet: the container; convert: the picture
  QString directory;                  // unpack: -C DIR, empty without; pack: the folder of 1.bmp ... 8.bmp
  QString output;                     // pack, convert, sheet, testcard: -o OUT
  bool quiet = false;
  bool json = false;     // info --json
  bool salvage = false;  // unpack --salvage
  // pack with N=FILE arguments: the file of each slot, empty where none was
  // given; all empty when the slots come from `directory`.
  std::array<QString, kSlotCount> slotFiles;
  bool slotsGiven = false;
  // convert: the values as given; the convert library parses and checks them.
  // testcard takes --size and --like too.
  QString size, like, fit, background, dither;
  QString preview;  // convert --preview FILE: the dithers side by side
  QString slot;     // testcard --slot N: the number in the card's mark
};

// A command line that does not fit the usage; what() says what is wrong.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One raw argv entry as the program's string. File names are bytes on this
// system; this is the one place that decodes them.
QString ArgumentFromBytes(const QByteArray& bytes);

// `arguments` without the program name. Throws UsageError.
Invocation ParseArguments(const QStringList& arguments);

// The synopsis lines; the full --help text; one command's help.
QString UsageText();
QString HelpText();
QString CommandHelpText(Command command);

}  // namespace bootpane::cli
