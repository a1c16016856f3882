// bootpane-cli: the window's pack and unpack for scripts, batches and
// machines without a screen, plus `info` to check a file before it goes onto
// a device. The commands are the window's own, run through ConsoleWindow;
// each slot's line and the last one are printed from the command's report.

#include <QCoreApplication>
#include <QFileInfo>
#include <iostream>
#include <memory>

#include "arguments.h"
#include "console_window.h"
#include "info.h"
#include "error.h"
#include "file_io.h"
#include "paths.h"
#include "process_signals.h"
#include "working_image.h"
#include "commands.h"

namespace bootpane::cli {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

[[noreturn]] void FailAbout(const QString& path, const std::string& text) {
  throw Error(path.toStdString() + ": " + text);
}

// The unpack quietly does nothing for a path that is no file (its dialog
// never offers one); here that is a mistake to report, with the system's reason.
void RequireFile(FileSystem& files, const QString& path) {
  if (files.Exists(ToPath(path))) return;
  try {
    (void)files.OpenForReading(ToPath(path));
  } catch (const IoError& e) {
    FailAbout(path, e.what());
  }
}

void RequireFolder(const QString& path) {
  if (!QFileInfo(path).isDir()) FailAbout(path, "no such folder");
}

// "slot 3: boot.bmp -> W:800 x H:480": each slot as the window's label
// reads once the command has passed it.
QString SlotLine(int index, const SlotReport& slot) {
  const QString text = slot.result == SlotResult::kNotReached
                           ? QStringLiteral("no entry in the file, left as it was")
                       : slot.picture ? LoadedSlotLabel(slot.file, slot.picture->width(), slot.picture->height())
                                      : MissingSlotLabel(index);
  return QStringLiteral("slot %1: ").arg(index + 1) + text;
}

// The line of each slot the command reached; with `unreached`, of the others too.
void PrintSlots(const CommandReport& report, bool unreached, std::ostream& out) {
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = report.perSlot[std::size_t(i)];
    if (unreached || slot.result != SlotResult::kNotReached) out << SlotLine(i, slot).toStdString() << '\n';
  }
}

// Runs the command and prints what it did. A command that failed prints
// the slots it reached, and its error goes on to the caller; one that ended
// early (a file of fewer than eight entries) names the slots it left.
int RunAndPrint(CommandReport (*command)(SlotSet&), SlotSet& slotSet, std::ostream& out) {
  CommandReport report;
  try {
    report = command(slotSet);
  } catch (const CommandError& e) {
    PrintSlots(e.report(), false, out);
    throw;
  }
  PrintSlots(report, true, out);
  if (!report.completion.isEmpty()) out << report.completion.toStdString() << '\n';
  return 0;
}

int RunInfo(const Invocation& invocation, FileSystem& files, std::ostream& out) {
  std::unique_ptr<ByteSource> file;
  try {
    file = files.OpenForReading(ToPath(invocation.file));
  } catch (const IoError& e) {
    FailAbout(invocation.file, e.what());
  }
  const ContainerInfo info = InspectContainer(*file);
  PrintContainerInfo(invocation.file, info, out);
  return info.unpackError.isEmpty() ? 0 : kExitFailed;
}

int RunUnpack(const Invocation& invocation, FileSystem& files, std::ostream& out) {
  RequireFile(files, invocation.file);
  RequireFolder(invocation.directory);
  ConsoleWindow window(invocation.file, invocation.directory);
  WorkingImage image;
  SlotSet slotSet(window, image, files);
  return RunAndPrint(UnpackCommand, slotSet, out);
}

std::array<QString, kSlotCount> SlotFilesIn(FileSystem& files, const QString& folder) {
  RequireFolder(folder);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  std::array<QString, kSlotCount> slotFiles;
  for (int i = 0; i < kSlotCount; ++i) {
    const QString file = prefix + SlotFileName(i);
    if (files.Exists(ToPath(file))) slotFiles[std::size_t(i)] = file;
  }
  return slotFiles;
}

int RunPack(const Invocation& invocation, FileSystem& files, std::ostream& out) {
  // A slot named on the command line and missing is a typing error, not an
  // empty slot.
  for (const QString& file : invocation.slotFiles) {
    if (!file.isEmpty()) RequireFile(files, file);
  }
  ConsoleWindow window(invocation.output, QStringLiteral("./"));
  WorkingImage image;
  SlotSet slotSet(window, image, files);
  slotSet.SlotFiles = invocation.slotsGiven ? invocation.slotFiles : SlotFilesIn(files, invocation.directory);
  return RunAndPrint(PackCommand, slotSet, out);
}

int Dispatch(const Invocation& invocation, std::ostream& out) {
  PosixFileSystem files;
  switch (invocation.command) {
    case Command::Help: out << HelpText().toStdString(); return 0;
    case Command::Info: return RunInfo(invocation, files, out);
    case Command::Unpack: return RunUnpack(invocation, files, out);
    case Command::Pack: return RunPack(invocation, files, out);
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
  bootpane::PrepareProcessSignals();
  QCoreApplication app(argc, argv);
  return bootpane::cli::Run(QCoreApplication::arguments().mid(1), std::cout, std::cerr);
}
