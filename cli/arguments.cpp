#include "cli/arguments.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QFile>
#include <algorithm>
#include <optional>

#include "qt/paths.h"

namespace bootpane::cli {

namespace {

[[noreturn]] void Fail(const QString& what) { throw UsageError(what.toStdString()); }

// Help or --version: a command without operands.
Invocation Only(Command command, Command helpTopic = Command::Help) {
  Invocation invocation;
  invocation.command = command;
  invocation.helpTopic = helpTopic;
  return invocation;
}

struct CommandName {
  Command command;
  const char* name;
  const char* synopsis;  // after "bootpane-cli NAME"
  const char* summary;   // what the command does, for its help
};

// clang-format off
constexpr CommandName kCommands[] = {
    {Command::Info, "info", "[--json] FILE",
     "Lists each entry of FILE as the reader sees it, then what is odd about the\n"
     "file; exit status 1 if unpack would fail on it. FILE - is standard input.\n"},
    {Command::Unpack, "unpack", "FILE [-C DIR] [--salvage]",
     "Writes the pictures of FILE as 1.bmp ... 8.bmp and removes the slot files of\n"
     "entries without a picture, naming each file it removes. Without -C it writes\n"
     "into a folder named after FILE, made if missing: StartUpRes/ for StartUpRes.dll\n"
     "and for standard input; -C DIR writes into DIR, which must exist. FILE is read\n"
     "through first: one it cannot read to its end changes no file. --salvage writes\n"
     "what can be read of a damaged FILE before the error instead.\n"},
    {Command::Pack, "pack", "-o OUT [DIR | N=FILE ...]",
     "Composes OUT from DIR/1.bmp ... DIR/8.bmp (default: the current folder;\n"
     "missing files make empty slots), or from the slots given one by one, N from\n"
     "1 to 8: 1=boot.bmp 4=night.bmp. OUT - is standard output (the slot lines\n"
     "then go to standard error).\n"},
    {Command::Convert, "convert", "IMAGE -o OUT.bmp (--size WxH | --like CONTAINER[:SLOT]) [--fit F] ...",
     "Makes a 24-bit BMP of exactly the size given, or of the size of a\n"
     "container's entry (slot 1 unless :SLOT is given), from any picture Qt reads,\n"
     "each pixel already a device colour. OUT - is standard output. --preview\n"
     "FILE also writes the picture and each dither side by side, with an enlarged\n"
     "crop where plain truncation bands most, and prints each dither's error.\n"},
    {Command::Sheet, "sheet", "CONTAINER -o OUT.png",
     "Draws the eight slots of CONTAINER in one picture, two rows of four, each as\n"
     "the device shows its words, with its number and size; marks an absent slot,\n"
     "a slot of another size than the others, an odd dataSize and a file cut short.\n"
     "PNG unless OUT names another format Qt writes (.bmp, .jpg); OUT - is\n"
     "standard output.\n"},
    {Command::Testcard, "testcard", "(--size WxH | --like CONTAINER[:SLOT]) -o OUT.bmp [--slot N]",
     "Makes a slot BMP to check a device with: bars of the eight pure device\n"
     "colours, ramps over every level of red, green, blue and grey, a one-pixel\n"
     "frame at the edge and the slot number in a mark in the top-left corner\n"
     "(the --like slot, else --slot N, else 1). OUT - is standard output.\n"},
};
// clang-format on

const CommandName* FindCommand(const QString& name) {
  for (const CommandName& c : kCommands) {
    if (name == QLatin1StringView(c.name)) return &c;
  }
  return nullptr;
}

const CommandName& NameOf(Command command) {
  for (const CommandName& c : kCommands) {
    if (c.command == command) return c;
  }
  return kCommands[0];
}

// The options each command takes; --help and --quiet go with every one.
QList<QCommandLineOption> OptionsOf(Command command) {
  QList<QCommandLineOption> options{
      {{"h", "help"}, "Prints this help."},
      {{"q", "quiet"}, "Leaves out the per-slot lines."},
  };
  const QCommandLineOption output({"o", "output"}, "The file to write; - is standard output.", "OUT");
  switch (command) {
    case Command::Info: options << QCommandLineOption("json", "Prints the same facts as one JSON document."); break;
    case Command::Unpack:
      options << QCommandLineOption({"C", "directory"}, "The folder to write the slot files into.", "DIR")
              << QCommandLineOption("salvage",
                                    "For a damaged FILE: writes the slots before the error and names those it "
                                    "could not reach.");
      break;
    case Command::Pack: options << output; break;
    case Command::Convert:
      options
          << output << QCommandLineOption("size", "The output's size, such as 800x480.", "WxH")
          << QCommandLineOption("like", "The size of that container's entry (slot 1 by default).", "CONTAINER[:SLOT]")
          << QCommandLineOption("fit", "cover (default: fill, crop around the centre), contain (bars), stretch.", "FIT")
          << QCommandLineOption("background", "The colour behind transparency and of contain's bars (black).", "COLOR")
          << QCommandLineOption("dither", "none (default: plain truncation), ordered or diffusion.", "DITHER")
          << QCommandLineOption("preview", "Also writes each dither side by side into this PNG.", "FILE");
      break;
    case Command::Sheet:
      options << QCommandLineOption({"o", "output"}, "The picture to write; - is standard output.", "OUT");
      break;
    case Command::Testcard:
      options << output << QCommandLineOption("size", "The card's size, such as 800x480.", "WxH")
              << QCommandLineOption("like", "The size of that container's entry (slot 1 by default).",
                                    "CONTAINER[:SLOT]")
              << QCommandLineOption("slot", "The slot number in the mark, 1 to 8 (with --size).", "N");
      break;
    default: break;
  }
  return options;
}

QString Spelling(const QString& optionName) {
  return (optionName.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + optionName;
}

// The value of an option given at most once and never empty; null when not given.
QString SingleValue(const QCommandLineParser& parser, const QCommandLineOption& option) {
  const QStringList values = parser.values(option);
  const QString name = Spelling(option.names().constFirst());
  if (values.size() > 1) Fail(name + QStringLiteral(" given twice"));
  if (values.isEmpty()) return {};
  if (values[0].isEmpty()) Fail(name + QStringLiteral(" needs a value"));
  return values[0];
}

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
  if (!ok || number < 1 || number > kSlotCount) Fail(QStringLiteral("%1: slots are 1 to 8").arg(operand));
  if (equals + 1 == operand.size()) Fail(QStringLiteral("%1: no file given").arg(operand));
  QString& file = invocation.slotFiles[std::size_t(number - 1)];
  if (!file.isEmpty()) Fail(QStringLiteral("slot %1 given twice").arg(number));
  file = operand.mid(equals + 1);
  invocation.slotsGiven = true;
  return true;
}

void TakePackOperands(Invocation& invocation, const QStringList& operands) {
  if (invocation.output.isNull()) Fail(QStringLiteral("pack needs -o OUT"));
  QStringList folders;
  for (const QString& operand : operands) {
    if (!SetSlotFile(invocation, operand)) folders << operand;
  }
  if (folders.size() > 1) Fail(QStringLiteral("pack takes one folder, not '%1' and '%2'").arg(folders[0], folders[1]));
  if (!folders.isEmpty() && invocation.slotsGiven) {
    Fail(QStringLiteral("pack takes a folder or N=FILE, not both ('%1')").arg(folders[0]));
  }
  if (!folders.isEmpty() && folders[0].isEmpty()) Fail(QStringLiteral("empty folder name"));
  if (!invocation.slotsGiven) invocation.directory = folders.isEmpty() ? QStringLiteral(".") : folders[0];
}

void TakeFileOperand(Invocation& invocation, const QStringList& operands, const char* what) {
  const QString command = QLatin1StringView(NameOf(invocation.command).name);
  if (operands.isEmpty()) Fail(QStringLiteral("%1 takes one %2").arg(command, QLatin1StringView(what)));
  if (operands.size() > 1) {
    Fail(QStringLiteral("%1 takes one %2, not also '%3'").arg(command, QLatin1StringView(what), operands[1]));
  }
  if (operands[0].isEmpty()) Fail(QStringLiteral("empty file name"));
  invocation.file = operands[0];
}

void TakeConvertOptions(Invocation& invocation, const QCommandLineParser& parser,
                        const QList<QCommandLineOption>& options) {
  auto value = [&](const char* name) {
    for (const QCommandLineOption& option : options) {
      if (option.names().contains(QLatin1StringView(name))) return SingleValue(parser, option);
    }
    return QString();
  };
  invocation.size = value("size");
  invocation.like = value("like");
  invocation.fit = value("fit");
  invocation.background = value("background");
  invocation.dither = value("dither");
  invocation.preview = value("preview");
  // Standard output carries the BMP or the lines that name it.
  if (invocation.preview == kStandardStream) Fail(QStringLiteral("--preview writes a file, not standard output"));
  if (invocation.output.isNull()) Fail(QStringLiteral("convert needs -o OUT.bmp"));
  if (invocation.size.isNull() == invocation.like.isNull()) {
    Fail(QStringLiteral("convert needs one of --size WxH and --like CONTAINER[:SLOT]"));
  }
}

void TakeTestcardOptions(Invocation& invocation, const QCommandLineParser& parser,
                         const QList<QCommandLineOption>& options, const QStringList& operands) {
  invocation.output = SingleValue(parser, options[2]);
  invocation.size = SingleValue(parser, options[3]);
  invocation.like = SingleValue(parser, options[4]);
  invocation.slot = SingleValue(parser, options[5]);
  if (invocation.output.isNull()) Fail(QStringLiteral("testcard needs -o OUT.bmp"));
  if (invocation.size.isNull() == invocation.like.isNull()) {
    Fail(QStringLiteral("testcard needs one of --size WxH and --like CONTAINER[:SLOT]"));
  }
  if (!invocation.slot.isNull() && !invocation.like.isNull()) {
    Fail(QStringLiteral("testcard takes --slot with --size; --like names its slot as CONTAINER:SLOT"));
  }
  if (!operands.isEmpty()) Fail(QStringLiteral("testcard takes no operand, not '%1'").arg(operands[0]));
}

// Qt's own texts name the argument ("Missing value after '-o'."); unknown
// options are said with their dashes, and for which command.
[[noreturn]] void FailParse(const QCommandLineParser& parser, const char* command) {
  const QStringList unknown = parser.unknownOptionNames();
  if (!unknown.isEmpty()) {
    Fail(QStringLiteral("unknown option '%1' for %2").arg(Spelling(unknown[0]), QLatin1StringView(command)));
  }
  QString text = parser.errorText();
  if (text.endsWith(u'.')) text.chop(1);
  if (!text.isEmpty()) text[0] = text[0].toLower();
  Fail(text);
}

Invocation ParseCommand(const CommandName& name, const QStringList& rest) {
  Invocation invocation;
  invocation.command = name.command;
  const QList<QCommandLineOption> options = OptionsOf(name.command);
  QCommandLineParser parser;
  parser.addOptions(options);
  if (!parser.parse(QStringList{QStringLiteral("bootpane-cli")} + rest)) FailParse(parser, name.name);
  if (parser.isSet(QStringLiteral("help"))) return Only(Command::Help, name.command);
  invocation.quiet = parser.isSet(QStringLiteral("quiet"));
  const QStringList operands = parser.positionalArguments();
  switch (name.command) {
    case Command::Info:
      invocation.json = parser.isSet(QStringLiteral("json"));
      TakeFileOperand(invocation, operands, "FILE");
      break;
    case Command::Unpack:
      invocation.directory = SingleValue(parser, options[2]);
      invocation.salvage = parser.isSet(QStringLiteral("salvage"));
      TakeFileOperand(invocation, operands, "FILE");
      break;
    case Command::Pack:
      invocation.output = SingleValue(parser, options[2]);
      TakePackOperands(invocation, operands);
      break;
    case Command::Convert:
      invocation.output = SingleValue(parser, options[2]);
      TakeConvertOptions(invocation, parser, options);
      TakeFileOperand(invocation, operands, "IMAGE");
      break;
    case Command::Sheet:
      invocation.output = SingleValue(parser, options[2]);
      if (invocation.output.isNull()) Fail(QStringLiteral("sheet needs -o OUT.png"));
      TakeFileOperand(invocation, operands, "CONTAINER");
      break;
    case Command::Testcard: TakeTestcardOptions(invocation, parser, options, operands); break;
    default: break;
  }
  return invocation;
}

Invocation ParseHelp(const QStringList& rest) {
  if (rest.isEmpty()) return {};
  if (rest.size() > 1) Fail(QStringLiteral("help takes one COMMAND, not also '%1'").arg(rest[1]));
  const CommandName* command = FindCommand(rest[0]);
  if (!command) Fail(QStringLiteral("help: unknown command '%1'").arg(rest[0]));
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

}  // namespace

QString ArgumentFromBytes(const QByteArray& bytes) { return FileNameFromBytes(bytes); }

Invocation ParseArguments(const QStringList& arguments) {
  const QString first = arguments.value(0);
  const QStringList rest = arguments.mid(1);
  if (first == u"--help" || first == u"-h") return {};
  if (first == u"--version") {
    if (!rest.isEmpty()) Fail(QStringLiteral("--version takes nothing, not '%1'").arg(rest[0]));
    return Only(Command::Version);
  }
  if (first == u"help") return ParseHelp(rest);
  if (const CommandName* command = FindCommand(first)) return ParseCommand(*command, rest);
  if (first.isEmpty()) Fail(QStringLiteral("no command given"));
  if (first.startsWith(u'-')) Fail(QStringLiteral("unknown option '%1'").arg(first));
  Fail(QStringLiteral("unknown command '%1'").arg(first));
}

QString UsageText() {
  QString text;
  for (const CommandName& c : kCommands) {
    text += (text.isEmpty() ? QStringLiteral("usage: ") : QStringLiteral("       ")) +
            QStringLiteral("bootpane-cli %1 %2\n").arg(QLatin1StringView(c.name), QLatin1StringView(c.synopsis));
  }
  return text + QStringLiteral("       bootpane-cli help [COMMAND] | --help | --version\n");
}

QString HelpText() {
  QString text = UsageText() + QStringLiteral(
                                   "\n"
                                   "Packs and unpacks StartUpRes.dll, the power-on pictures of the navigation\n"
                                   "device, with the same commands as the Bootpane window, and makes any picture\n"
                                   "into a BMP of the device's size.\n");
  for (const CommandName& c : kCommands) {
    text += QStringLiteral("\n%1:\n").arg(QLatin1StringView(c.name)) + QLatin1StringView(c.summary);
  }
  return text + QStringLiteral(
                    "\n"
                    "'bootpane-cli help COMMAND' lists a command's options. After --, every\n"
                    "argument is a name, even one that starts with '-'.\n"
                    "Exit status: 0 done, 1 failed (the reason on stderr), 2 usage error.\n");
}

QString CommandHelpText(Command command) {
  const CommandName& c = NameOf(command);
  return QStringLiteral("usage: bootpane-cli %1 %2\n\n").arg(QLatin1StringView(c.name), QLatin1StringView(c.synopsis)) +
         QLatin1StringView(c.summary) + QStringLiteral("\nOptions:\n") + OptionLines(OptionsOf(command));
}

}  // namespace bootpane::cli
