/*
 * Turns bootpane-cli's arguments into an Invocation and builds its help texts from constant tables
 * of commands and options. ParseArguments looks at the first argument: --help or -h, --version,
 * help, or a command named in kCommands. ParseCommand then splits the rest with CommandLine, reads
 * options through Options, and passes the operands to a Take… function that checks which
 * combinations are allowed. Usage problems are thrown through Fail as UsageError, tagged with the
 * command whose help applies. The same tables feed UsageLines, HelpText, CommandHelpText and
 * OptionLines, and Commands, CommonOptions and ProgramOptions expose them.
 */
#include "cli/arguments.h"

#include <algorithm>
#include <map>
#include <set>

#include "cli/text.h"

namespace bootpane::cli {

namespace {

// clang-format off
constexpr OptionEntry kProgramOptions[] = {
    {"h", "help", nullptr, BOOTPANE_TEXT("Cli", "Prints this help.")},
    {nullptr, "version", nullptr, BOOTPANE_TEXT("Cli", "Prints the version.")},
};

// OptionsOf puts these before each command's own options. So every command accepts -h and -q,
// lists them first in its help, and gives them the lowest indices in CommandLine.
constexpr OptionEntry kCommonOptions[] = {
    {"h", "help", nullptr, BOOTPANE_TEXT("Cli", "Prints this help.")},
    {"q", "quiet", nullptr, BOOTPANE_TEXT("Cli", "Prints nothing but errors.")},
};

constexpr OptionEntry kInfoOptions[] = {
    {nullptr, "json", nullptr, BOOTPANE_TEXT("Cli", "Prints the same facts as one JSON document.")},
};

// A null third field (value name) makes the entry a flag: CommandLine::TakesValue checks it, so
// "--dry-run=x" is rejected while "-C DIR" takes the next argument.
constexpr OptionEntry kUnpackOptions[] = {
    {"C", "directory", "DIR", BOOTPANE_TEXT("Cli", "The folder to write the slot files into."), Completion::kFolder},
    {"n", "dry-run", nullptr, BOOTPANE_TEXT("Cli", "Lists what would be written and removed, and changes nothing.")},
    {nullptr, "salvage", nullptr,
     BOOTPANE_TEXT("Cli", "For a damaged FILE: writes the slots before the error and names those it could not reach.")},
};

constexpr OptionEntry kPackOptions[] = {
    {"o", "output", "OUT", BOOTPANE_TEXT("Cli", "The file to write; - is standard output."), Completion::kContainer},
    {nullptr, "no-clobber", nullptr, BOOTPANE_TEXT("Cli", "Refuses to replace a file that exists.")},
};

// --size and --like are both optional here; TakeConvertArguments demands exactly one of them.
constexpr OptionEntry kConvertOptions[] = {
    {"o", "output", "OUT",
     BOOTPANE_TEXT("Cli", "A .bmp or .png file, or a folder ending in / for several pictures; - is standard output."),
     Completion::kOutput},
    {nullptr, "size", "WxH", BOOTPANE_TEXT("Cli", "The output's size, such as 800x480.")},
    {nullptr, "like", "CONTAINER[:SLOT]", BOOTPANE_TEXT("Cli", "The size of that container's entry (slot 1 by default)."),
     Completion::kContainer},
    {nullptr, "fit", "FIT", BOOTPANE_TEXT("Cli", "cover (default: fill, crop around the centre), contain (bars), stretch."),
     Completion::kWords, "cover contain stretch"},
    {nullptr, "background", "COLOR", BOOTPANE_TEXT("Cli", "The colour behind transparency and of contain's bars (black).")},
    {nullptr, "dither", "DITHER", BOOTPANE_TEXT("Cli", "none (default: plain truncation), ordered or diffusion."),
     Completion::kWords, "none ordered diffusion"},
    {nullptr, "preview", "FILE", BOOTPANE_TEXT("Cli", "Also writes each dither side by side into this PNG."),
     Completion::kOutput},
    {nullptr, "no-clobber", nullptr, BOOTPANE_TEXT("Cli", "Refuses to replace a file that exists.")},
};

constexpr OptionEntry kSheetOptions[] = {
    {"o", "output", "OUT", BOOTPANE_TEXT("Cli", "The picture to write; - is standard output."), Completion::kOutput},
};

constexpr OptionEntry kTestcardOptions[] = {
    {"o", "output", "OUT", BOOTPANE_TEXT("Cli", "The file to write; - is standard output."), Completion::kBmp},
    {nullptr, "size", "WxH", BOOTPANE_TEXT("Cli", "The card's size, such as 800x480.")},
    {nullptr, "like", "CONTAINER[:SLOT]", BOOTPANE_TEXT("Cli", "The size of that container's entry (slot 1 by default)."),
     Completion::kContainer},
    {nullptr, "slot", "N", BOOTPANE_TEXT("Cli", "The slot number in the mark, 1 to 8 (with --size)."),
     Completion::kWords, "1 2 3 4 5 6 7 8"},
};

// FindCommand, EntryOf, UsageLines and HelpText all walk this table in order, so the order here is
// the order of the usage lines and help sections. Each summary ends in its own newline, because
// HelpText appends it as it stands.
constexpr CommandEntry kCommands[] = {
    {Command::Info, "info", "[--json] FILE",
     BOOTPANE_TEXT("Cli",
     "Lists each entry of FILE as the reader sees it, then what is odd about the\n"
     "file; exit status 1 if unpack would fail on it. FILE - is standard input.\n"),
     kInfoOptions, Completion::kContainer},
    {Command::Unpack, "unpack", "FILE [-C DIR] [--dry-run] [--salvage]",
     BOOTPANE_TEXT("Cli",
     "Writes the pictures of FILE as 1.bmp ... 8.bmp and removes the slot files of\n"
     "entries without a picture, naming each file it removes. Without -C it writes\n"
     "into a folder named after FILE, made if missing: StartUpRes/ for StartUpRes.dll\n"
     "and for standard input; -C DIR writes into DIR, which must exist. FILE is read\n"
     "through first: one it cannot read to its end changes no file. --salvage writes\n"
     "what can be read of a damaged FILE before the error instead; --dry-run only\n"
     "lists what would be written and removed.\n"),
     kUnpackOptions, Completion::kContainer},
    {Command::Pack, "pack", "-o OUT [DIR | N=FILE ...]",
     BOOTPANE_TEXT("Cli",
     "Composes OUT from DIR/1.bmp ... DIR/8.bmp (default: the current folder;\n"
     "missing files make empty slots), or from the slots given one by one, N from\n"
     "1 to 8: 1=boot.bmp 4=night.bmp. OUT - is standard output (the slot lines\n"
     "then go to standard error).\n"),
     kPackOptions, Completion::kSlots},
    {Command::Convert, "convert", "IMAGE... -o OUT (--size WxH | --like CONTAINER[:SLOT]) [--fit F] ...",
     BOOTPANE_TEXT("Cli",
     "Makes a picture of exactly the size given, or of the size of a container's\n"
     "entry (slot 1 unless :SLOT is given), from any picture Qt reads and from HEIC\n"
     "and AVIF photos, each pixel already a device colour. OUT's suffix says the\n"
     "format: .bmp the device's BMP, .png the same colours as PNG. Several pictures\n"
     "go into a folder, -o DIR/, each as DIR/NAME.bmp. IMAGE - is standard input,\n"
     "OUT - standard output (a BMP). --preview FILE also writes the picture and each\n"
     "dither side by side, with an enlarged crop where plain truncation bands most,\n"
     "and prints each dither's error.\n"),
     kConvertOptions, Completion::kPicture},
    {Command::Sheet, "sheet", "CONTAINER -o OUT.png",
     BOOTPANE_TEXT("Cli",
     "Draws the eight slots of CONTAINER in one picture, two rows of four, each as\n"
     "the device shows its words, with its number and size; marks an absent slot,\n"
     "a slot of another size than the others, an odd dataSize and a file cut short.\n"
     "PNG unless OUT names another format Qt writes (.bmp, .jpg); OUT - is\n"
     "standard output.\n"),
     kSheetOptions, Completion::kContainer},
    {Command::Testcard, "testcard", "(--size WxH | --like CONTAINER[:SLOT]) -o OUT.bmp [--slot N]",
     BOOTPANE_TEXT("Cli",
     "Makes a slot BMP to check a device with: bars of the eight pure device\n"
     "colours, ramps over every level of red, green, blue and grey, a one-pixel\n"
     "frame at the edge and the slot number in a mark in the top-left corner\n"
     "(the --like slot, else --slot N, else 1). OUT - is standard output.\n"),
     kTestcardOptions, Completion::kNothing},
};
// clang-format on

// `help` is no command of the table's: it takes no option but --help.
constexpr CommandEntry kHelp = {Command::Help, "help", "[COMMAND]", "", {}, Completion::kCommands};

// Command::Help as the default makes an error that names no command point to the program's general
// help, as TryHelpLine(Command::Help) shows.
[[noreturn]] void Fail(const std::string& what, Command command = Command::Help) { throw UsageError(what, command); }

// Help or --version: a command without operands.
Invocation Only(Command command, Command helpTopic = Command::Help) {
  // Every other field keeps the default Invocation gives it.
  Invocation invocation;
  invocation.command = command;
  invocation.helpTopic = helpTopic;
  return invocation;
}

// A plain linear search by name. It gives nullptr for "help", which is not in the table, and for
// an empty name.
const CommandEntry* FindCommand(const std::string& name) {
  for (const CommandEntry& c : kCommands) {
    if (name == c.name) return &c;
  }
  return nullptr;
}

// Help and Version are not in kCommands, so they fall back to kHelp.
// CommandHelpText(Command::Help) therefore prints help's synopsis with an empty summary and only
// the common options.
const CommandEntry& EntryOf(Command command) {
  for (const CommandEntry& c : kCommands) {
    if (c.command == command) return c;
  }
  return kHelp;
}

// The options one command takes: the common ones, then its own.
std::vector<const OptionEntry*> OptionsOf(const CommandEntry& command) {
  // An option's position in this vector is its identity inside CommandLine: Offset maps each
  // spelling to it, and found_ and values_ are keyed by it.
  std::vector<const OptionEntry*> options;
  for (const OptionEntry& entry : kCommonOptions) options.push_back(&entry);
  for (const OptionEntry& entry : command.options) options.push_back(&entry);
  return options;
}

// A one-letter name gets one dash and any other name two: "o" becomes "-o" and "output" becomes
// "--output".
std::string Spelling(const std::string& optionName) { return (optionName.size() == 1 ? "-" : "--") + optionName; }

// A text shorter than `start` compares unequal. So an empty argument does not start with "-" and
// is taken as an operand, which the Take… functions then reject as an empty file name.
bool StartsWith(const std::string& text, std::string_view start) { return text.compare(0, start.size(), start) == 0; }

// One command's line taken apart as Qt's command-line parser takes it (with
// compacted short options, options anywhere among the names), so that its
// usage errors keep their words: the names found, the values of each
// option, the operands, the first unknown name and the last error's text.
class CommandLine {
 public:
  CommandLine(const CommandEntry& command, const std::vector<std::string>& arguments);

  // Offset gives -1 for an unknown name, and -1 is never in found_, so such a name reads as not
  // set.
  bool IsSet(const char* longName) const { return found_.count(Offset(longName)) > 0; }
  const std::vector<std::string>& Values(const char* longName) const;
  const std::vector<std::string>& operands() const { return operands_; }
  const std::vector<std::string>& unknown() const { return unknown_; }
  const std::string& error() const { return error_; }

 private:
  using Argument = std::vector<std::string>::const_iterator;
  int Offset(const std::string& name) const;
  bool Register(const std::string& name);
  // Valid only for a name Register has accepted. An unknown name would give offset -1 and index
  // outside options_.
  bool TakesValue(const std::string& name) const { return options_[std::size_t(Offset(name))]->valueName != nullptr; }
  bool ParseValue(const std::string& name, const std::string& argument, Argument& at, Argument end);
  void ParseShortOptions(const std::string& argument, Argument& at, Argument end);

  std::vector<const OptionEntry*> options_;
  // Each offset is kept once however often the option appears, and even when its value turned out
  // to be missing.
  std::map<std::string, int> names_;  // every spelling without dashes, to its option
  std::set<int> found_;
  // Every value is kept in order, so Options::Single can tell that an option was given twice.
  std::map<int, std::vector<std::string>> values_;
  // The unknown list holds option names without their dashes. Only one error text is kept, and a
  // later error overwrites an earlier one.
  std::vector<std::string> operands_, unknown_;
  std::string error_;
};

CommandLine::CommandLine(const CommandEntry& command, const std::vector<std::string>& arguments)
    : options_(OptionsOf(command)) {
  // emplace keeps the first index for a spelling that appears twice, so a common option would win
  // over a command option with the same name.
  for (std::size_t i = 0; i < options_.size(); ++i) {
    if (options_[i]->shortName) names_.emplace(options_[i]->shortName, int(i));
    names_.emplace(options_[i]->longName, int(i));
  }
  bool onlyNames = false;
  for (Argument at = arguments.begin(); at != arguments.end(); ++at) {
    const std::string& argument = *at;
    // A lone "-" is an operand (the standard stream), as is any argument after "--" and any
    // argument not starting with a dash.
    if (onlyNames || argument == "-" || !StartsWith(argument, "-")) {
      operands_.push_back(argument);
    } else if (argument == "--") {
      onlyNames = true;
    } else if (StartsWith(argument, "--")) {
      // The name stops at the first '=' after the dashes: "--size=800x480" gives "size". Without
      // '=', find returns npos, npos-2 is huge, and substr takes the whole rest.
      const std::string name = argument.substr(2, argument.find('=', 2) - 2);
      if (Register(name)) ParseValue(name, argument, at, arguments.end());
    } else {
      ParseShortOptions(argument, at, arguments.end());
    }
    // ParseValue leaves `at` at the end when a value is missing. Stopping here keeps the loop's
    // ++at from stepping past the end.
    if (at == arguments.end()) break;
  }
}

int CommandLine::Offset(const std::string& name) const {
  const auto found = names_.find(name);
  return found == names_.end() ? -1 : found->second;
}

// The static empty vector lets a reference be returned for an option never given.
const std::vector<std::string>& CommandLine::Values(const char* longName) const {
  static const std::vector<std::string> none;
  const auto found = values_.find(Offset(longName));
  return found == values_.end() ? none : found->second;
}

// An unknown name is recorded and parsing goes on. ParseCommand reports only the first unknown
// name, and it does so before any value error.
bool CommandLine::Register(const std::string& name) {
  const int offset = Offset(name);
  if (offset < 0) {
    unknown_.push_back(name);
    return false;
  }
  found_.insert(offset);
  return true;
}

// `argument` is the whole argument that named the option, such as "--size=800x480", "-o" or "-qo".
// A '=' anywhere in it counts as an attached value.
bool CommandLine::ParseValue(const std::string& name, const std::string& argument, Argument& at, Argument end) {
  const std::size_t assign = argument.find('=');
  if (!TakesValue(name)) {
    if (assign == std::string::npos) return true;
    // A flag with an attached value is an error. For "-q=x", the text names "-q", the part before
    // '='.
    error_ = Fill(Translate("QCommandLineParser", "Unexpected value after '%1'."), {argument.substr(0, assign)});
    return false;
  }
  if (assign != std::string::npos) {
    // "--size=" stores an empty value; Options::Single later rejects it with "needs a value".
    values_[Offset(name)].push_back(argument.substr(assign + 1));
    return true;
  }
  // Otherwise the next argument is consumed as the value, whatever it looks like: "-o --json" sets
  // the output to "--json".
  if (++at == end) {
    error_ = Fill(Translate("QCommandLineParser", "Missing value after '%1'."), {argument});
    return false;
  }
  values_[Offset(name)].push_back(*at);
  return true;
}

// "-qo OUT", "-oOUT", "-o=OUT": letters each an option, up to one that
// takes a value, which takes the rest of the argument or the next one.
void CommandLine::ParseShortOptions(const std::string& argument, Argument& at, Argument end) {
  std::string name;
  bool valueFound = false;
  // Traces: "-oOUT" stores "OUT". "-o=OUT" skips the '=' and stores "OUT". "-qo OUT" registers q,
  // then reaches o at the last letter with nothing after it, so the value comes from the next
  // argument via ParseValue below.
  for (std::size_t pos = 1; pos < argument.size(); ++pos) {
    name = argument.substr(pos, 1);
    // An unknown letter is recorded and skipped, and the letters after it are still read.
    if (!Register(name)) continue;
    if (TakesValue(name)) {
      if (pos + 1 < argument.size()) {
        if (argument[pos + 1] == '=') ++pos;
        values_[Offset(name)].push_back(argument.substr(pos + 1));
        valueFound = true;
      }
      break;
    }
    // A flag followed by '=' stops the scan, so ParseValue below reports the unexpected value:
    // "-q=x" fails as "Unexpected value after '-q'".
    if (pos + 1 < argument.size() && argument[pos + 1] == '=') break;
  }
  // This runs for the last known letter when no value was taken from this argument. A flag returns
  // quietly, and a value option takes the next argument. An unknown last letter, as in "-qx",
  // skips it.
  if (!valueFound && Offset(name) >= 0) ParseValue(name, argument, at, end);
}

// Reads the options of one command's parsed line, by their long names.
class Options {
 public:
  Options(const CommandLine& line, Command command) : line_(line), command_(command) {}
  bool IsSet(const char* longName) const { return line_.IsSet(longName); }
  // The value of an option given at most once and never empty; none when not given.
  std::optional<std::string> Single(const char* longName) const {
    const std::vector<std::string>& values = line_.Values(longName);
    // The message uses the short spelling when the command's own entry has one, as in "-o given
    // twice", and the long spelling otherwise, as in "--size given twice".
    const std::string name = Spelling(ShortestName(longName));
    if (values.size() > 1) Fail(Tr("%1 given twice", {name}), command_);
    if (values.empty()) return std::nullopt;
    if (values[0].empty()) Fail(Tr("%1 needs a value", {name}), command_);
    return values[0];
  }

 private:
  // Only the command's own options are searched, so a common option is always named by its long
  // name.
  std::string ShortestName(const char* longName) const {
    for (const OptionEntry& entry : EntryOf(command_).options) {
      if (std::string_view(entry.longName) == longName && entry.shortName) return entry.shortName;
    }
    return longName;
  }

  const CommandLine& line_;
  Command command_;
};

// IsDigits is true for an empty string. Callers make sure there is at least one character first.
bool IsDigits(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// `1=boot.bmp`: a slot number, '=' and a file. A folder whose name looks like
// this is written with a leading ./ instead.
bool SetSlotFile(Invocation& invocation, const std::string& operand) {
  const std::size_t equals = operand.find('=');
  // With no '=', or with '=' first as in "=x", the operand is taken as a folder.
  if (equals == std::string::npos || equals == 0) return false;
  const std::string digits = operand.substr(0, equals);
  // "a=b" and "./1=x" are folders too; only a run of digits before '=' makes a slot.
  if (!IsDigits(digits)) return false;
  // Too many digits for a number name no slot either.
  const int number = digits.size() > 9 ? 0 : std::stoi(digits);
  // "0=x", "9=x" and "12345678901=x" all fail here; the last becomes 0 on the line above.
  if (number < 1 || number > kSlotCount) Fail(Tr("%1: slots are 1 to 8", {operand}), Command::Pack);
  if (equals + 1 == operand.size()) Fail(Tr("%1: no file given", {operand}), Command::Pack);
  // Slot N goes to index N-1, so "4=night.bmp" fills slotFiles[3].
  std::string& file = invocation.slotFiles[std::size_t(number - 1)];
  // An empty name means the slot is unset. That holds because an empty file was rejected just
  // above.
  if (!file.empty()) Fail(Tr("slot %1 given twice", {number}), Command::Pack);
  file = operand.substr(equals + 1);
  invocation.slotsGiven = true;
  return true;
}

void TakePackOperands(Invocation& invocation, const std::vector<std::string>& operands) {
  // -o is checked before the operands, so a pack without it fails here whatever else is wrong.
  if (!invocation.output) Fail(Tr("pack needs -o OUT"), Command::Pack);
  std::vector<std::string> folders;
  for (const std::string& operand : operands) {
    if (!SetSlotFile(invocation, operand)) folders.push_back(operand);
  }
  if (folders.size() > 1) Fail(Tr("pack takes one folder, not '%1' and '%2'", {folders[0], folders[1]}), Command::Pack);
  if (!folders.empty() && invocation.slotsGiven) {
    Fail(Tr("pack takes a folder or N=FILE, not both ('%1')", {folders[0]}), Command::Pack);
  }
  // An empty argument, "", cannot be a slot (no '='), so it lands here as an empty folder.
  if (!folders.empty() && folders[0].empty()) Fail(Tr("empty folder name"), Command::Pack);
  // A stream read for one slot is used up for the next.
  const auto& slots = invocation.slotFiles;
  if (std::count(slots.begin(), slots.end(), kStandardStream) > 1) {
    Fail(Tr("standard input (-) can be read once"), Command::Pack);
  }
  // Nothing given means the current folder: "pack -o OUT" packs ./1.bmp … ./8.bmp. The folder is
  // left unset when slots were named.
  if (!invocation.slotsGiven) invocation.folder = folders.empty() ? "." : folders[0];
}

void TakeFileOperand(Invocation& invocation, const std::vector<std::string>& operands) {
  const Command command = invocation.command;
  const std::string name = EntryOf(command).name;
  // The word matches the synopsis: sheet's operand is CONTAINER, and info's and unpack's is FILE.
  const std::string what = command == Command::Sheet ? "CONTAINER" : "FILE";
  if (operands.empty()) Fail(Tr("%1 takes one %2", {name, what}), command);
  if (operands.size() > 1) Fail(Tr("%1 takes one %2, not also '%3'", {name, what, operands[1]}), command);
  if (operands[0].empty()) Fail(Tr("empty file name"), command);
  invocation.file = operands[0];
}

void TakeConvertArguments(Invocation& invocation, const Options& options, const std::vector<std::string>& operands) {
  // All options are read before any check, so a repeated or empty option is reported before a
  // missing one.
  invocation.output = options.Single("output");
  invocation.size = options.Single("size");
  invocation.like = options.Single("like");
  invocation.fit = options.Single("fit");
  invocation.background = options.Single("background");
  invocation.dither = options.Single("dither");
  invocation.noClobber = options.IsSet("no-clobber");
  invocation.preview = options.Single("preview");
  // Standard output carries the BMP or the lines that name it.
  if (invocation.preview == kStandardStream) {
    Fail(Tr("--preview writes a file, not standard output"), Command::Convert);
  }
  if (!invocation.output) Fail(Tr("convert needs -o OUT"), Command::Convert);
  // Equal presence means both or neither was given, and each case fails.
  if (invocation.size.has_value() == invocation.like.has_value()) {
    Fail(Tr("convert needs one of --size WxH and --like CONTAINER[:SLOT]"), Command::Convert);
  }
  if (operands.empty()) Fail(Tr("convert takes at least one IMAGE"), Command::Convert);
  if (std::count(operands.begin(), operands.end(), std::string()) > 0) Fail(Tr("empty file name"), Command::Convert);
  // A picture and the container --like names cannot both be the one stream.
  const bool likeIsStream =
      invocation.like &&
      (*invocation.like == kStandardStream ||
       (invocation.like->starts_with("-:") && invocation.like->size() > 2 && IsDigits(invocation.like->substr(2))));
  // likeIsStream counts "-" and "-:N" (such as "-:3") as the like container read from standard
  // input; "-:" and "-:x" do not count. So "convert - --like -:2 …" fails, just as "convert - - …"
  // does.
  if (std::count(operands.begin(), operands.end(), kStandardStream) + (likeIsStream ? 1 : 0) > 1) {
    Fail(Tr("standard input (-) can be read once"), Command::Convert);
  }
  invocation.pictures = operands;
}

void TakeTestcardArguments(Invocation& invocation, const Options& options, const std::vector<std::string>& operands) {
  invocation.output = options.Single("output");
  invocation.size = options.Single("size");
  invocation.like = options.Single("like");
  invocation.slot = options.Single("slot");
  if (!invocation.output) Fail(Tr("testcard needs -o OUT.bmp"), Command::Testcard);
  if (invocation.size.has_value() == invocation.like.has_value()) {
    Fail(Tr("testcard needs one of --size WxH and --like CONTAINER[:SLOT]"), Command::Testcard);
  }
  // A slot given with --like is refused, because the slot then comes from the CONTAINER:SLOT form.
  if (invocation.slot && invocation.like) {
    Fail(Tr("testcard takes --slot with --size; --like names its slot as CONTAINER:SLOT"), Command::Testcard);
  }
  if (!operands.empty()) Fail(Tr("testcard takes no operand, not '%1'", {operands[0]}), Command::Testcard);
}

// The parser's own texts name the argument ("Missing value after '-o'.");
// unknown options are said with their dashes, and for which command.
[[noreturn]] void FailParse(const CommandLine& line, const CommandEntry& command) {
  // Only the first unknown name is reported, with its dashes restored: "--frob" gives "unknown
  // option '--frob' for info". Spelling uses the name's length, so an unknown "--x" is shown as
  // "-x".
  if (!line.unknown().empty()) {
    Fail(Tr("unknown option '%1' for %2", {Spelling(line.unknown()[0]), command.name}), command.command);
  }
  std::string text = line.error();
  // The parser's sentence loses its final period and an ASCII capital first letter: "Missing value
  // after '-o'." becomes "missing value after '-o'", in the style of the other messages.
  if (!text.empty() && text.back() == '.') text.pop_back();
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = char(text[0] - 'A' + 'a');
  Fail(text, command.command);
}

Invocation ParseCommand(const CommandEntry& entry, const std::vector<std::string>& rest) {
  Invocation invocation;
  invocation.command = entry.command;
  const CommandLine line(entry, rest);
  // Parse errors come before --help, so "info --help --frob" is still a usage error.
  if (!line.unknown().empty() || !line.error().empty()) FailParse(line, entry);
  // --help returns before any operand check, so "pack --help" without -o gives pack's help.
  if (line.IsSet("help")) return Only(Command::Help, entry.command);
  const Options options(line, entry.command);
  // quiet is a common option, so it is read for every command.
  invocation.quiet = options.IsSet("quiet");
  const std::vector<std::string>& operands = line.operands();
  switch (entry.command) {
    case Command::Info:
      invocation.json = options.IsSet("json");
      TakeFileOperand(invocation, operands);
      break;
    case Command::Unpack:
      invocation.directory = options.Single("directory");
      invocation.salvage = options.IsSet("salvage");
      invocation.dryRun = options.IsSet("dry-run");
      TakeFileOperand(invocation, operands);
      break;
    case Command::Pack:
      invocation.output = options.Single("output");
      invocation.noClobber = options.IsSet("no-clobber");
      TakePackOperands(invocation, operands);
      break;
    case Command::Convert: TakeConvertArguments(invocation, options, operands); break;
    case Command::Sheet:
      invocation.output = options.Single("output");
      if (!invocation.output) Fail(Tr("sheet needs -o OUT.png"), Command::Sheet);
      TakeFileOperand(invocation, operands);
      break;
    case Command::Testcard: TakeTestcardArguments(invocation, options, operands); break;
    // Help and Version are not in kCommands, so ParseCommand never receives them; this branch
    // leaves the Invocation as built.
    default: break;
  }
  return invocation;
}

Invocation ParseHelp(const std::vector<std::string>& rest) {
  // "help" alone gives the same default Invocation that --help gives.
  if (rest.empty()) return {};
  if (rest.size() > 1) Fail(Tr("help takes one COMMAND, not also '%1'", {rest[1]}));
  // FindCommand searches only kCommands, so "help help" fails as an unknown command.
  const CommandEntry* command = FindCommand(rest[0]);
  if (!command) Fail(Tr("help: unknown command '%1'", {rest[0]}));
  return Only(Command::Help, command->command);
}

// Characters, not bytes, for the columns: the names are ASCII, the
// descriptions may be Chinese but end their lines.
std::string LeftJustified(std::string text, std::size_t width) {
  // The padding counts bytes. That matches characters only for the ASCII left column it is given
  // here.
  if (text.size() < width) text.append(width - text.size(), ' ');
  return text;
}

// "  -o, --output OUT    The file to write; - is standard output."
std::string OptionLines(const CommandEntry& command) {
  const std::vector<const OptionEntry*> options = OptionsOf(command);
  std::vector<std::string> left;
  for (const OptionEntry* option : options) {
    std::string names = option->shortName ? Spelling(option->shortName) + ", " : "";
    names += Spelling(option->longName);
    left.push_back(option->valueName ? names + ' ' + option->valueName : names);
  }
  std::size_t width = 0;
  // The widest left column sets the width, and each description starts two spaces past it. With
  // "-o, --output OUT" (16 bytes) widest, every left column is padded to 18.
  for (const std::string& l : left) width = std::max(width, l.size());
  std::string text;
  for (std::size_t i = 0; i < options.size(); ++i) {
    text += "  " + LeftJustified(left[i], width + 2) + Tr(options[i]->description) + '\n';
  }
  return text;
}

std::string UsageLines() {
  std::string text;
  for (const CommandEntry& c : kCommands) {
    // The seven spaces on the following lines match the width of the untranslated "usage: ".
    text += (text.empty() ? Tr("usage: ") : "       ") + "bootpane-cli " + c.name + ' ' + c.synopsis + '\n';
  }
  return text + "       bootpane-cli help [COMMAND] | --help | --version\n";
}

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }
std::span<const OptionEntry> CommonOptions() { return kCommonOptions; }
std::span<const OptionEntry> ProgramOptions() { return kProgramOptions; }

// The static empty string lets a reference be returned when no -o was given.
const std::string& Invocation::Output() const {
  static const std::string none;
  return output ? *output : none;
}

Invocation ParseArguments(const std::vector<std::string>& arguments) {
  const std::string first = arguments.empty() ? std::string() : arguments[0];
  // With no arguments, first and rest are both empty, and the call ends at "no command given"
  // below.
  const std::vector<std::string> rest(arguments.empty() ? arguments.end() : arguments.begin() + 1, arguments.end());
  // --help or -h in first place ignores everything after it.
  if (first == "--help" || first == "-h") return {};
  if (first == "--version") {
    if (!rest.empty()) Fail(Tr("--version takes nothing, not '%1'", {rest[0]}));
    return Only(Command::Version);
  }
  if (first == "help") return ParseHelp(rest);
  // Options before the command are not accepted, so "-q info FILE" fails below as an unknown
  // option.
  if (const CommandEntry* command = FindCommand(first)) return ParseCommand(*command, rest);
  if (first.empty()) Fail(Tr("no command given"));
  if (first[0] == '-') Fail(Tr("unknown option '%1'", {first}));
  Fail(Tr("unknown command '%1'", {first}));
}

std::string HelpText() {
  std::string text = UsageLines() + '\n' +
                     Tr("Packs and unpacks StartUpRes.dll, the power-on pictures of the navigation\n"
                        "device, with the same commands as the Bootpane window, and makes any picture\n"
                        "into a BMP of the device's size.\n");
  // Each summary supplies its own closing newline, and the "\n" before each name leaves a blank
  // line between sections.
  for (const CommandEntry& c : kCommands) text += std::string("\n") + c.name + ":\n" + Tr(c.summary);
  return text + '\n' +
         Tr("'bootpane-cli help COMMAND' lists a command's options. After --, every\n"
            "argument is a name, even one that starts with '-'.\n"
            "Exit status: 0 done, 1 failed (the reason on stderr), 2 usage error.\n");
}

std::string CommandHelpText(Command command) {
  const CommandEntry& c = EntryOf(command);
  // The command's options come after its summary: the common ones first, then its own, aligned by
  // OptionLines.
  return Tr("usage: ") + "bootpane-cli " + c.name + ' ' + c.synopsis + "\n\n" + Tr(c.summary) + '\n' + Tr("Options:") +
         '\n' + OptionLines(c);
}

std::string TryHelpLine(Command command) {
  // Help points to the program's --help. Any other command points to its own, such as
  // "bootpane-cli pack --help".
  const std::string call = command == Command::Help ? std::string("bootpane-cli --help")
                                                    : std::string("bootpane-cli ") + EntryOf(command).name + " --help";
  return Tr("Try '%1'.", {call});
}

}  // namespace bootpane::cli
