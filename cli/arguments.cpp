#include "arguments.h"

#include <QRegularExpression>

namespace bootpane::cli {

namespace {

[[noreturn]] void Fail(const QString& what) { throw UsageError(what.toStdString()); }

bool IsHelp(const QString& argument) { return argument == u"--help" || argument == u"-h"; }

Command CommandNamed(const QString& name) {
  if (name == u"info") return Command::Info;
  if (name == u"unpack") return Command::Unpack;
  if (name == u"pack") return Command::Pack;
  if (name.isEmpty()) Fail(QStringLiteral("no command given"));
  Fail(QStringLiteral("unknown command '%1'").arg(name));
}

// The value after -C or -o: given once, and not empty.
void TakeValue(const QStringList& arguments, qsizetype& i, QString& value) {
  const QString& option = arguments[i];
  if (!value.isNull()) Fail(option + QStringLiteral(" given twice"));
  if (++i == arguments.size() || arguments[i].isEmpty()) Fail(option + QStringLiteral(" needs a value"));
  value = arguments[i];
}

// `1=boot.bmp`: a slot number, '=' and a file. A folder whose name looks like
// this is written with a leading ./ instead.
bool SetSlotFile(Invocation& invocation, const QString& operand) {
  static const QRegularExpression pattern(QStringLiteral("^([0-9]+)=(.*)$"),
                                          QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = pattern.match(operand);
  if (!match.hasMatch()) return false;
  bool ok = false;
  const int number = match.captured(1).toInt(&ok);
  if (!ok || number < 1 || number > kSlotCount) Fail(QStringLiteral("%1: slots are 1 to 8").arg(operand));
  if (match.captured(2).isEmpty()) Fail(QStringLiteral("%1: no file given").arg(operand));
  QString& file = invocation.slotFiles[std::size_t(number - 1)];
  if (!file.isEmpty()) Fail(QStringLiteral("slot %1 given twice").arg(number));
  file = match.captured(2);
  invocation.slotsGiven = true;
  return true;
}

void TakePackOperands(Invocation& invocation, const QStringList& operands) {
  if (invocation.output.isNull()) Fail(QStringLiteral("pack needs -o OUT"));
  QStringList folders;
  for (const QString& operand : operands) {
    if (!SetSlotFile(invocation, operand)) folders << operand;
  }
  if (folders.size() > 1) Fail(QStringLiteral("pack takes one folder"));
  if (!folders.isEmpty() && invocation.slotsGiven) Fail(QStringLiteral("pack takes a folder or N=FILE, not both"));
  if (!folders.isEmpty() && folders[0].isEmpty()) Fail(QStringLiteral("empty folder name"));
  if (!invocation.slotsGiven) invocation.directory = folders.isEmpty() ? QStringLiteral(".") : folders[0];
}

void TakeFileOperand(Invocation& invocation, const QStringList& operands, const char* command) {
  if (operands.size() != 1) Fail(QStringLiteral("%1 takes one FILE").arg(QLatin1StringView(command)));
  if (operands[0].isEmpty()) Fail(QStringLiteral("empty file name"));
  invocation.file = operands[0];
}

}  // namespace

Invocation ParseArguments(const QStringList& arguments) {
  Invocation invocation;
  if (!arguments.isEmpty() && IsHelp(arguments[0])) return invocation;
  invocation.command = CommandNamed(arguments.value(0));
  QStringList operands;
  bool optionsEnded = false;  // after "--" everything is a name, even "-x"
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (optionsEnded || argument == u"-" || !argument.startsWith(u'-')) {
      operands << argument;
    } else if (argument == u"--") {
      optionsEnded = true;
    } else if (IsHelp(argument)) {
      return Invocation{};
    } else if (argument == u"-C" && invocation.command == Command::Unpack) {
      TakeValue(arguments, i, invocation.directory);
    } else if (argument == u"-o" && invocation.command == Command::Pack) {
      TakeValue(arguments, i, invocation.output);
    } else {
      Fail(QStringLiteral("unknown option '%1' for %2").arg(argument, arguments[0]));
    }
  }
  switch (invocation.command) {
    case Command::Info: TakeFileOperand(invocation, operands, "info"); break;
    case Command::Unpack:
      TakeFileOperand(invocation, operands, "unpack");
      if (invocation.directory.isNull()) invocation.directory = QStringLiteral(".");
      break;
    case Command::Pack: TakePackOperands(invocation, operands); break;
    case Command::Help: break;
  }
  return invocation;
}

QString UsageText() {
  return QStringLiteral(
      "usage: bootpane-cli info FILE\n"
      "       bootpane-cli unpack FILE [-C DIR]\n"
      "       bootpane-cli pack -o OUT [DIR | N=FILE ...]\n"
      "       bootpane-cli --help\n");
}

QString HelpText() {
  return UsageText() + QStringLiteral(
      "\n"
      "Packs and unpacks StartUpRes.dll, the power-on pictures of the navigation\n"
      "device, with the same commands as the Bootpane window.\n"
      "\n"
      "  info FILE          one line per entry as the reader sees it, then what is\n"
      "                     odd about the file; exit status 1 if unpack would fail\n"
      "  unpack FILE        writes 1.bmp ... 8.bmp into DIR (default: the current\n"
      "    [-C DIR]         folder) and deletes the slot files of empty entries\n"
      "  pack -o OUT        composes OUT from DIR/1.bmp ... DIR/8.bmp (default: the\n"
      "    [DIR]            current folder; missing files make empty slots)\n"
      "  pack -o OUT        ... or from the slots given one by one, N from 1 to 8:\n"
      "    N=FILE ...       1=boot.bmp 4=night.bmp; the other slots are empty\n"
      "\n"
      "Exit status: 0 done, 1 failed (the reason on stderr), 2 usage error.\n");
}

}  // namespace bootpane::cli
