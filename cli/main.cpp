// bootpane-cli: the window's pack and unpack for scripts, batches and
// machines without a screen, plus `info` to check a file before it goes onto
// a device. The commands are the window's own, run through ConsoleWindow.

#include <QCoreApplication>
#include <QFileInfo>
#include <iostream>
#include <optional>

#include "cli/arguments.h"
#include "cli/console_window.h"
#include "cli/info.h"
#include "container/error.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/working_image.h"
#include "slots/commands.h"

namespace bootpane::cli {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

[[noreturn]] void FailAbout(const QString& path, const std::string& text) {
  throw Error(path.toStdString() + ": " + text);
}

// The unpack quietly does nothing for a path that is no file (its dialog
// never offers one); here that is a mistake to report, with the system's reason.
void RequireFile(const QString& path) {
  if (FileExists(ToPath(path))) return;
  try {
    InputFile probe(ToPath(path));
  } catch (const IoError& e) {
    FailAbout(path, e.what());
  }
}

void RequireFolder(const QString& path) {
  if (!QFileInfo(path).isDir()) FailAbout(path, "no such folder");
}

int RunInfo(const Invocation& invocation, std::ostream& out) {
  std::optional<InputFile> file;
  try {
    file.emplace(ToPath(invocation.file));
  } catch (const IoError& e) {
    FailAbout(invocation.file, e.what());
  }
  const ContainerInfo info = InspectContainer(*file);
  PrintContainerInfo(invocation.file, info, out);
  return info.unpackError.isEmpty() ? 0 : kExitFailed;
}

int RunUnpack(const Invocation& invocation, std::ostream& out) {
  RequireFile(invocation.file);
  RequireFolder(invocation.directory);
  ConsoleWindow window(invocation.file, invocation.directory, out);
  WorkingImage image;
  SlotSet slotSet(window, image);
  UnpackCommand(slotSet);
  // A file with fewer than eight entries ends the command early.
  for (int i = 0; i < kSlotCount; ++i) {
    if (!window.Labelled(i)) window.ReportSlot(i, QStringLiteral("no entry in the file, left as it was"));
  }
  window.PrintMessages();
  return 0;
}

std::array<QString, kSlotCount> SlotFilesIn(const QString& folder) {
  RequireFolder(folder);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  std::array<QString, kSlotCount> files;
  for (int i = 0; i < kSlotCount; ++i) {
    const QString file = prefix + QString::number(i + 1) + QStringLiteral(".bmp");
    if (FileExists(ToPath(file))) files[std::size_t(i)] = file;
  }
  return files;
}

int RunPack(const Invocation& invocation, std::ostream& out) {
  // A slot named on the command line and missing is a typing error, not an
  // empty slot.
  for (const QString& file : invocation.slotFiles) {
    if (!file.isEmpty()) RequireFile(file);
  }
  ConsoleWindow window(invocation.output, QStringLiteral("./"), out);
  WorkingImage image;
  SlotSet slotSet(window, image);
  slotSet.SlotFiles = invocation.slotsGiven ? invocation.slotFiles : SlotFilesIn(invocation.directory);
  PackCommand(slotSet);
  window.PrintMessages();
  return 0;
}

int Dispatch(const Invocation& invocation, std::ostream& out) {
  switch (invocation.command) {
    case Command::Help: out << HelpText().toStdString(); return 0;
    case Command::Info: return RunInfo(invocation, out);
    case Command::Unpack: return RunUnpack(invocation, out);
    case Command::Pack: return RunPack(invocation, out);
  }
  return kExitFailed;
}

}  // namespace

// The one place where errors meet the user: the program's text on stderr.
int Run(const QStringList& arguments, std::ostream& out, std::ostream& err) {
  if (arguments == QStringList{QStringLiteral("--version")}) {
    out << "bootpane-cli " BOOTPANE_VERSION "\n";
    return 0;
  }
  try {
    return Dispatch(ParseArguments(arguments), out);
  } catch (const UsageError& e) {
    err << "bootpane-cli: " << e.what() << '\n' << UsageText().toStdString();
    return kExitUsage;
  } catch (const std::exception& e) {
    out.flush();  // the slot lines so far come before the error
    err << "bootpane-cli: " << e.what() << '\n';
    return kExitFailed;
  }
}

}  // namespace bootpane::cli

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  return bootpane::cli::Run(QCoreApplication::arguments().mid(1), std::cout, std::cerr);
}
