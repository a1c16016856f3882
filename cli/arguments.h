// The command line of bootpane-cli: which command, its options and the paths
// it names. One table (Commands()) says every command and option once; the
// parser, the help, the completions for bash, zsh and fish and the check of
// the manual page are all made from it, so none of them can tell another
// story. Each command's line is read by the rules of Qt's command-line
// parser, which the program was first built on and whose usage errors
// scripts know, so that every command takes the usual forms (-oFILE,
// --output=FILE, --, ...) and refuses the rest in the same words.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/container/startupres.h"

namespace bootpane::cli {

enum class Command { Help, Version, Info, Unpack, Pack, Convert, Sheet, Testcard };

// "-": standard input for info, unpack and convert, standard output for pack and convert.
inline constexpr const char* kStandardStream = "-";

// What an option's value or a command's operand is, for the completions.
enum class Completion {
  kNothing,    // free text (a size, a colour)
  kContainer,  // a StartUpRes.dll file
  kPicture,    // any picture the convert reads
  kBmp,        // a slot file
  kOutput,     // convert's output: a .bmp or .png file, or a folder
  kFolder,
  kWords,     // one of the words given
  kSlots,     // pack's operands: a folder, or N=FILE with a slot file
  kCommands,  // help's operand: a command's name
};

struct OptionEntry {
  const char* shortName;    // "o", or nullptr
  const char* longName;     // "output"
  const char* valueName;    // "OUT", or nullptr for an option without a value
  const char* description;  // English; translated where it is shown
  Completion completion = Completion::kNothing;
  const char* words = nullptr;  // for Completion::kWords: "cover contain stretch"
};

struct CommandEntry {
  Command command;
  const char* name;
  const char* synopsis;                  // after "bootpane-cli NAME"
  const char* summary;                   // what the command does, for its help
  std::span<const OptionEntry> options;  // its own, after the common ones
  Completion operands;
};

// Every command, in the order the help lists them, and the options that
// every command takes (--help, --quiet).
std::span<const CommandEntry> Commands();
std::span<const OptionEntry> CommonOptions();
// The options before a command: --help and --version.
std::span<const OptionEntry> ProgramOptions();

struct Invocation {
  Command command = Command::Help;
  Command helpTopic = Command::Help;     // help: the command to explain; Help for all of them
  std::string file;                      // info, unpack, sheet: the container
  std::vector<std::string> pictures;     // convert: the pictures, in order
  std::optional<std::string> directory;  // unpack: -C DIR
  std::string folder;                    // pack: the folder of 1.bmp ... 8.bmp
  std::optional<std::string> output;     // pack, convert, sheet, testcard: -o OUT
  bool quiet = false;
  bool json = false;       // info --json
  bool salvage = false;    // unpack --salvage
  bool dryRun = false;     // unpack --dry-run
  bool noClobber = false;  // pack, convert --no-clobber
  // pack with N=FILE arguments: the file of each slot, empty where none was
  // given; all empty when the slots come from `folder`.
  std::array<std::string, kSlotCount> slotFiles;
  bool slotsGiven = false;
  // convert: the values as given; the convert module parses and checks them.
  // testcard takes --size and --like too.
  std::optional<std::string> size, like, fit, background, dither;
  std::optional<std::string> preview;  // convert --preview FILE: the dithers side by side
  std::optional<std::string> slot;     // testcard --slot N: the number in the card's mark

  // The output as given, "" without one.
  const std::string& Output() const;
};

// A command line that does not fit the usage; what() says what is wrong (in
// the user's language, names as the bytes they are), `command` whose help to
// point at (Help for none).
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& what, Command command = Command::Help)
      : std::runtime_error(what), command_(command) {}
  Command command() const { return command_; }
  std::string text() const { return what(); }

 private:
  Command command_;
};

// `arguments` without the program name, each the raw bytes of its argv
// entry: file names are bytes on this system, and stay so. Throws UsageError.
Invocation ParseArguments(const std::vector<std::string>& arguments);

// The full --help text; one command's help; the line that follows a usage
// error: "Try 'bootpane-cli pack --help'.".
std::string HelpText();
std::string CommandHelpText(Command command);
std::string TryHelpLine(Command command);

}  // namespace bootpane::cli
