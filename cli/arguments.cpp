#include "cli/arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <algorithm>

#include "cli/language.h"
#include "qt/paths.h"

namespace bootpane::cli {

namespace {

// clang-format off
constexpr OptionEntry kProgramOptions[] = {
    {"h", "help", nullptr, QT_TRANSLATE_NOOP("Cli", "Prints this help.")},
    {nullptr, "version", nullptr, QT_TRANSLATE_NOOP("Cli", "Prints the version.")},
};

constexpr OptionEntry kCommonOptions[] = {
    {"h", "help", nullptr, QT_TRANSLATE_NOOP("Cli", "Prints this help.")},
    {"q", "quiet", nullptr, QT_TRANSLATE_NOOP("Cli", "Prints nothing but errors.")},
};

constexpr OptionEntry kInfoOptions[] = {
    {nullptr, "json", nullptr, QT_TRANSLATE_NOOP("Cli", "Prints the same facts as one JSON document.")},
};

constexpr OptionEntry kUnpackOptions[] = {
    {"C", "directory", "DIR", QT_TRANSLATE_NOOP("Cli", "The folder to write the slot files into."), Completion::kFolder},
    {"n", "dry-run", nullptr, QT_TRANSLATE_NOOP("Cli", "Lists what would be written and removed, and changes nothing.")},
    {nullptr, "salvage", nullptr,
     QT_TRANSLATE_NOOP("Cli", "For a damaged FILE: writes the slots before the error and names those it could not reach.")},
};

constexpr OptionEntry kPackOptions[] = {
    {"o", "output", "OUT", QT_TRANSLATE_NOOP("Cli", "The file to write; - is standard output."), Completion::kContainer},
    {nullptr, "no-clobber", nullptr, QT_TRANSLATE_NOOP("Cli", "Refuses to replace a file that exists.")},
};

constexpr OptionEntry kConvertOptions[] = {
    {"o", "output", "OUT",
     QT_TRANSLATE_NOOP("Cli", "A .bmp or .png file, or a folder ending in / for several pictures; - is standard output."),
     Completion::kOutput},
    {nullptr, "size", "WxH", QT_TRANSLATE_NOOP("Cli", "The output's size, such as 800x480.")},
    {nullptr, "like", "CONTAINER[:SLOT]", QT_TRANSLATE_NOOP("Cli", "The size of that container's entry (slot 1 by default)."),
     Completion::kContainer},
    {nullptr, "fit", "FIT", QT_TRANSLATE_NOOP("Cli", "cover (default: fill, crop around the centre), contain (bars), stretch."),
     Completion::kWords, "cover contain stretch"},
    {nullptr, "background", "COLOR", QT_TRANSLATE_NOOP("Cli", "The colour behind transparency and of contain's bars (black).")},
    {nullptr, "dither", "DITHER", QT_TRANSLATE_NOOP("Cli", "none (default: plain truncation), ordered or diffusion."),
     Completion::kWords, "none ordered diffusion"},
    {nullptr, "preview", "FILE", QT_TRANSLATE_NOOP("Cli", "Also writes each dither side by side into this PNG."),
     Completion::kOutput},
    {nullptr, "no-clobber", nullptr, QT_TRANSLATE_NOOP("Cli", "Refuses to replace a file that exists.")},
};

constexpr OptionEntry kSheetOptions[] = {
    {"o", "output", "OUT", QT_TRANSLATE_NOOP("Cli", "The picture to write; - is standard output."), Completion::kOutput},
};

constexpr OptionEntry kTestcardOptions[] = {
    {"o", "output", "OUT", QT_TRANSLATE_NOOP("Cli", "The file to write; - is standard output."), Completion::kBmp},
    {nullptr, "size", "WxH", QT_TRANSLATE_NOOP("Cli", "The card's size, such as 800x480.")},
    {nullptr, "like", "CONTAINER[:SLOT]", QT_TRANSLATE_NOOP("Cli", "The size of that container's entry (slot 1 by default)."),
     Completion::kContainer},
    {nullptr, "slot", "N", QT_TRANSLATE_NOOP("Cli", "The slot number in the mark, 1 to 8 (with --size)."),
     Completion::kWords, "1 2 3 4 5 6 7 8"},
};

constexpr CommandEntry kCommands[] = {
    {Command::Info, "info", "[--json] FILE",
     QT_TRANSLATE_NOOP("Cli",
     "Lists each entry of FILE as the reader sees it, then what is odd about the\n"
     "file; exit status 1 if unpack would fail on it. FILE - is standard input.\n"),
     kInfoOptions, Completion::kContainer},
    {Command::Unpack, "unpack", "FILE [-C DIR] [--dry-run] [--salvage]",
     QT_TRANSLATE_NOOP("Cli",
     "Writes the pictures of FILE as 1.bmp ... 8.bmp and removes the slot files of\n"
     "entries without a picture, naming each file it removes. Without -C it writes\n"
     "into a folder named after FILE, made if missing: StartUpRes/ for StartUpRes.dll\n"
     "and for standard input; -C DIR writes into DIR, which must exist. FILE is read\n"
     "through first: one it cannot read to its end changes no file. --salvage writes\n"
     "what can be read of a damaged FILE before the error instead; --dry-run only\n"
     "lists what would be written and removed.\n"),
     kUnpackOptions, Completion::kContainer},
    {Command::Pack, "pack", "-o OUT [DIR | N=FILE ...]",
     QT_TRANSLATE_NOOP("Cli",
     "Composes OUT from DIR/1.bmp ... DIR/8.bmp (default: the current folder;\n"
     "missing files make empty slots), or from the slots given one by one, N from\n"
     "1 to 8: 1=boot.bmp 4=night.bmp. OUT - is standard output (the slot lines\n"
     "then go to standard error).\n"),
     kPackOptions, Completion::kSlots},
    {Command::Convert, "convert", "IMAGE... -o OUT (--size WxH | --like CONTAINER[:SLOT]) [--fit F] ...",
     QT_TRANSLATE_NOOP("Cli",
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
     QT_TRANSLATE_NOOP("Cli",
     "Draws the eight slots of CONTAINER in one picture, two rows of four, each as\n"
     "the device shows its words, with its number and size; marks an absent slot,\n"
     "a slot of another size than the others, an odd dataSize and a file cut short.\n"
     "PNG unless OUT names another format Qt writes (.bmp, .jpg); OUT - is\n"
     "standard output.\n"),
     kSheetOptions, Completion::kContainer},
    {Command::Testcard, "testcard", "(--size WxH | --like CONTAINER[:SLOT]) -o OUT.bmp [--slot N]",
     QT_TRANSLATE_NOOP("Cli",
     "Makes a slot BMP to check a device with: bars of the eight pure device\n"
     "colours, ramps over every level of red, green, blue and grey, a one-pixel\n"
     "frame at the edge and the slot number in a mark in the top-left corner\n"
     "(the --like slot, else --slot N, else 1). OUT - is standard output.\n"),
     kTestcardOptions, Completion::kNothing},
};
// clang-format on

// `help` is no command of the table's: it takes no option but --help.
constexpr CommandEntry kHelp = {Command::Help, "help", "[COMMAND]", "", {}, Completion::kCommands};

[[noreturn]] void Fail(const QString& what, Command command = Command::Help) { throw UsageError(what, command); }

// Help or --version: a command without operands.
Invocation Only(Command command, Command helpTopic = Command::Help) {
  Invocation invocation;
  invocation.command = command;
  invocation.helpTopic = helpTopic;
  return invocation;
}

const CommandEntry* FindCommand(const QString& name) {
  for (const CommandEntry& c : kCommands) {
    if (name == QLatin1StringView(c.name)) return &c;
  }
  return nullptr;
}

const CommandEntry& EntryOf(Command command) {
  for (const CommandEntry& c : kCommands) {
    if (c.command == command) return c;
  }
  return kHelp;
}

QList<QCommandLineOption> ParserOptions(const CommandEntry& command) {
  QList<QCommandLineOption> options;
  auto add = [&](const OptionEntry& entry) {
    QStringList names;
    if (entry.shortName) names << QLatin1StringView(entry.shortName);
    names << QLatin1StringView(entry.longName);
    options << QCommandLineOption(names, Cli::tr(entry.description),
                                  entry.valueName ? QLatin1StringView(entry.valueName) : QString());
  };
  for (const OptionEntry& entry : kCommonOptions) add(entry);
  for (const OptionEntry& entry : command.options) add(entry);
  return options;
}

QString Spelling(const QString& optionName) {
  return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

// Reads the options of one command's parsed line, by their long names.
class Options {
 public:
  Options(const QCommandLineParser& parser, Command command) : parser_(parser), command_(command) {}
  bool IsSet(const char* longName) const { return parser_.isSet(QLatin1StringView(longName)); }
  // The value of an option given at most once and never empty; null when not given.
  QString Single(const char* longName) const {
    const QStringList values = parser_.values(QLatin1StringView(longName));
    const QString name = Spelling(ShortestName(longName));
    if (values.size() > 1) Fail(Cli::tr("%1 given twice").arg(name), command_);
    if (values.isEmpty()) return {};
    if (values[0].isEmpty()) Fail(Cli::tr("%1 needs a value").arg(name), command_);
    return values[0];
  }

 private:
  QString ShortestName(const char* longName) const {
    for (const OptionEntry& entry : EntryOf(command_).options) {
      if (QLatin1StringView(entry.longName) == QLatin1StringView(longName) && entry.shortName) {
        return QLatin1StringView(entry.shortName);
      }
    }
    return QLatin1StringView(longName);
  }

  const QCommandLineParser& parser_;
  Command command_;
};

// `1=boot.bmp`: a slot number, '=' and a file. A folder whose name looks like
// this is written with a leading ./ instead. Split by hand, not by a regular
// expression: a file name may carry bytes that are no UTF-8 (as lone
// surrogates), which Qt's regular expressions refuse to match at all.
bool SetSlotFile(Invocation& invocation, const QString& operand) {
  const qsizetype equals = operand.indexOf(u'=');
  if (equals <= 0) return false;
  const QString digits = operand.left(equals);
  if (!std::all_of(digits.begin(), digits.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) return false;
  bool ok = false;
  const int number = digits.toInt(&ok);
  if (!ok || number < 1 || number > kSlotCount) Fail(Cli::tr("%1: slots are 1 to 8").arg(operand), Command::Pack);
  if (equals + 1 == operand.size()) Fail(Cli::tr("%1: no file given").arg(operand), Command::Pack);
  QString& file = invocation.slotFiles[std::size_t(number - 1)];
  if (!file.isEmpty()) Fail(Cli::tr("slot %1 given twice").arg(number), Command::Pack);
  file = operand.mid(equals + 1);
  invocation.slotsGiven = true;
  return true;
}

void TakePackOperands(Invocation& invocation, const QStringList& operands) {
  if (invocation.output.isNull()) Fail(Cli::tr("pack needs -o OUT"), Command::Pack);
  QStringList folders;
  for (const QString& operand : operands) {
    if (!SetSlotFile(invocation, operand)) folders << operand;
  }
  if (folders.size() > 1) {
    Fail(Cli::tr("pack takes one folder, not '%1' and '%2'").arg(folders[0], folders[1]), Command::Pack);
  }
  if (!folders.isEmpty() && invocation.slotsGiven) {
    Fail(Cli::tr("pack takes a folder or N=FILE, not both ('%1')").arg(folders[0]), Command::Pack);
  }
  if (!folders.isEmpty() && folders[0].isEmpty()) Fail(Cli::tr("empty folder name"), Command::Pack);
  if (!invocation.slotsGiven) invocation.directory = folders.isEmpty() ? QStringLiteral(".") : folders[0];
}

void TakeFileOperand(Invocation& invocation, const QStringList& operands) {
  const Command command = invocation.command;
  const QString name = QLatin1StringView(EntryOf(command).name);
  const QString what = command == Command::Sheet ? QStringLiteral("CONTAINER") : QStringLiteral("FILE");
  if (operands.isEmpty()) Fail(Cli::tr("%1 takes one %2").arg(name, what), command);
  if (operands.size() > 1) Fail(Cli::tr("%1 takes one %2, not also '%3'").arg(name, what, operands[1]), command);
  if (operands[0].isEmpty()) Fail(Cli::tr("empty file name"), command);
  invocation.file = operands[0];
}

void TakeConvertArguments(Invocation& invocation, const Options& options, const QStringList& operands) {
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
    Fail(Cli::tr("--preview writes a file, not standard output"), Command::Convert);
  }
  if (invocation.output.isNull()) Fail(Cli::tr("convert needs -o OUT"), Command::Convert);
  if (invocation.size.isNull() == invocation.like.isNull()) {
    Fail(Cli::tr("convert needs one of --size WxH and --like CONTAINER[:SLOT]"), Command::Convert);
  }
  if (operands.isEmpty()) Fail(Cli::tr("convert takes at least one IMAGE"), Command::Convert);
  if (operands.contains(QString())) Fail(Cli::tr("empty file name"), Command::Convert);
  if (operands.count(kStandardStream) > 1) Fail(Cli::tr("standard input (-) can be read once"), Command::Convert);
  invocation.pictures = operands;
}

void TakeTestcardArguments(Invocation& invocation, const Options& options, const QStringList& operands) {
  invocation.output = options.Single("output");
  invocation.size = options.Single("size");
  invocation.like = options.Single("like");
  invocation.slot = options.Single("slot");
  if (invocation.output.isNull()) Fail(Cli::tr("testcard needs -o OUT.bmp"), Command::Testcard);
  if (invocation.size.isNull() == invocation.like.isNull()) {
    Fail(Cli::tr("testcard needs one of --size WxH and --like CONTAINER[:SLOT]"), Command::Testcard);
  }
  if (!invocation.slot.isNull() && !invocation.like.isNull()) {
    Fail(Cli::tr("testcard takes --slot with --size; --like names its slot as CONTAINER:SLOT"), Command::Testcard);
  }
  if (!operands.isEmpty()) Fail(Cli::tr("testcard takes no operand, not '%1'").arg(operands[0]), Command::Testcard);
}

// Qt's own texts name the argument ("Missing value after '-o'."); unknown
// options are said with their dashes, and for which command.
[[noreturn]] void FailParse(const QCommandLineParser& parser, const CommandEntry& command) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    Fail(Cli::tr("unknown option '%1' for %2").arg(Spelling(unknown[0]), QLatin1StringView(command.name)),
         command.command);
  }
  QString text = parser.errorText();
  if (text.endsWith(u'.')) text.chop(1);
  if (!text.isEmpty()) text[0] = text[0].toLower();
  Fail(text, command.command);
}

Invocation ParseCommand(const CommandEntry& entry, const QStringList& rest) {
  Invocation invocation;
  invocation.command = entry.command;
  QCommandLineParser parser;
  parser.addOptions(ParserOptions(entry));
  if (!parser.parse(QStringList{QStringLiteral("bootpane-cli")} + rest)) FailParse(parser, entry);
  if (parser.isSet(QStringLiteral("help"))) return Only(Command::Help, entry.command);
  const Options options(parser, entry.command);
  invocation.quiet = options.IsSet("quiet");
  const QStringList operands = parser.positionalArguments();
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
      if (invocation.output.isNull()) Fail(Cli::tr("sheet needs -o OUT.png"), Command::Sheet);
      TakeFileOperand(invocation, operands);
      break;
    case Command::Testcard: TakeTestcardArguments(invocation, options, operands); break;
    default: break;
  }
  return invocation;
}

Invocation ParseHelp(const QStringList& rest) {
  if (rest.isEmpty()) return {};
  if (rest.size() > 1) Fail(Cli::tr("help takes one COMMAND, not also '%1'").arg(rest[1]));
  const CommandEntry* command = FindCommand(rest[0]);
  if (!command) Fail(Cli::tr("help: unknown command '%1'").arg(rest[0]));
  return Only(Command::Help, command->command);
}

// "  -o, --output OUT    The file to write; - is standard output."
QString OptionLines(const QList<QCommandLineOption>& options) {
  QStringList left;
  for (const QCommandLineOption& option : options) {
    QStringList names;
    for (const QString& name : option.names()) names << Spelling(name);
    left << names.join(QStringLiteral(", ")) + (option.valueName().isEmpty() ? QString() : u' ' + option.valueName());
  }
  qsizetype width = 0;
  for (const QString& l : left) width = std::max(width, l.size());
  QString text;
  for (qsizetype i = 0; i < options.size(); ++i) {
    text += QStringLiteral("  ") + left[i].leftJustified(width + 2) + options[i].description() + u'\n';
  }
  return text;
}

QString UsageLines() {
  QString text;
  for (const CommandEntry& c : kCommands) {
    text += (text.isEmpty() ? Cli::tr("usage: ") : QStringLiteral("       ")) +
            QStringLiteral("bootpane-cli %1 %2\n").arg(QLatin1StringView(c.name), QLatin1StringView(c.synopsis));
  }
  return text + QStringLiteral("       bootpane-cli help [COMMAND] | --help | --version\n");
}

}  // namespace

std::span<const CommandEntry> Commands() { return kCommands; }
std::span<const OptionEntry> CommonOptions() { return kCommonOptions; }
std::span<const OptionEntry> ProgramOptions() { return kProgramOptions; }

QString ArgumentFromBytes(const QByteArray& bytes) { return FileNameFromBytes(bytes); }

Invocation ParseArguments(const QStringList& arguments) {
  const QString first = arguments.value(0);
  const QStringList rest = arguments.mid(1);
  if (first == u"--help" || first == u"-h") return {};
  if (first == u"--version") {
    if (!rest.isEmpty()) Fail(Cli::tr("--version takes nothing, not '%1'").arg(rest[0]));
    return Only(Command::Version);
  }
  if (first == u"help") return ParseHelp(rest);
  if (const CommandEntry* command = FindCommand(first)) return ParseCommand(*command, rest);
  if (first.isEmpty()) Fail(Cli::tr("no command given"));
  if (first.startsWith(u'-')) Fail(Cli::tr("unknown option '%1'").arg(first));
  Fail(Cli::tr("unknown command '%1'").arg(first));
}

QString HelpText() {
  QString text = UsageLines() + u'\n' +
                 Cli::tr(
                     "Packs and unpacks StartUpRes.dll, the power-on pictures of the navigation\n"
                     "device, with the same commands as the Bootpane window, and makes any picture\n"
                     "into a BMP of the device's size.\n");
  for (const CommandEntry& c : kCommands) {
    text += QStringLiteral("\n%1:\n").arg(QLatin1StringView(c.name)) + Cli::tr(c.summary);
  }
  return text + u'\n' +
         Cli::tr(
             "'bootpane-cli help COMMAND' lists a command's options. After --, every\n"
             "argument is a name, even one that starts with '-'.\n"
             "Exit status: 0 done, 1 failed (the reason on stderr), 2 usage error.\n");
}

QString CommandHelpText(Command command) {
  const CommandEntry& c = EntryOf(command);
  return Cli::tr("usage: ") +
         QStringLiteral("bootpane-cli %1 %2\n\n").arg(QLatin1StringView(c.name), QLatin1StringView(c.synopsis)) +
         Cli::tr(c.summary) + u'\n' + Cli::tr("Options:") + u'\n' + OptionLines(ParserOptions(c));
}

QString TryHelpLine(Command command) {
  const QString call = command == Command::Help
                           ? QStringLiteral("bootpane-cli --help")
                           : QStringLiteral("bootpane-cli %1 --help").arg(QLatin1StringView(EntryOf(command).name));
  return Cli::tr("Try '%1'.").arg(call);
}

}  // namespace bootpane::cli
