// bootpane-cli: the window's pack and unpack for scripts, batches and
// machines without a screen, `info` to check a file before it goes onto a
// device, and `convert` to make any picture into a slot file of the device's
// size. The commands are the window's own, run through ConsoleWindow; each
// slot's line and the last one are printed from the command's report.

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <filesystem>
#include <QFileInfo>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/arguments.h"
#include "cli/command_line_files.h"
#include "cli/console_window.h"
#include "cli/info.h"
#include "convert/convert.h"
#include "core/error.h"
#include "system/posix/file_io.h"
#include "system/posix/picture_memory.h"
#include "qt/paths.h"
#include "system/posix/process_signals.h"
#include "slots/working_image.h"
#include "slots/commands.h"

namespace bootpane::cli {

namespace {

constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// A failure with everything it is about already in its text, such as
// "slot 6: pics/x.bmp: Bitmap image is not valid".
class Failure : public Error {
 public:
  explicit Failure(const QString& text) : Error(text.toStdString()) {}
};

QString Text(const std::exception& e) { return QString::fromStdString(e.what()); }

// "I/O error 112 (No space left on device)": the program's text, then the system's.
QString WithReason(const QString& text, int systemError) {
  if (systemError == 0) return text;
  return text + QStringLiteral(" (%1)").arg(QString::fromStdString(SystemReason(systemError)));
}

[[noreturn]] void FailAbout(const QString& path, const IoError& e) {
  throw Failure(path + QStringLiteral(": ") + WithReason(Text(e), e.systemError()));
}

// Reading a FIFO or a device would wait for a writer or never end; such a
// path is refused before anything is opened or created.
void RefuseSpecialFile(const QString& path) {
  struct stat st;
  if (path == kStandardStream || ::stat(ToPath(path).c_str(), &st) != 0) return;
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) throw Failure(path + QStringLiteral(": not a regular file"));
}

// The unpack quietly does nothing for a path that is no file (its dialog
// never offers one); here that is a mistake to report, with the system's reason.
void RequireFile(FileSystem& files, const QString& path) {
  RefuseSpecialFile(path);
  if (files.Exists(ToPath(path))) return;
  try {
    (void)files.OpenForReading(ToPath(path));
  } catch (const IoError& e) {
    FailAbout(path, e);
  }
}

// By the name's own bytes (ToPath), not through QFileInfo, which would lose
// those that are no UTF-8.
bool IsFolder(const QString& path) {
  std::error_code error;
  return std::filesystem::is_directory(ToPath(path), error);
}

void RequireFolder(const QString& path) {
  if (!IsFolder(path)) throw Failure(path + QStringLiteral(": no such folder"));
}

// --- what a command did ----------------------------------------------------------

struct Printing {
  std::ostream& lines;  // the slot lines: stdout, or stderr when stdout carries a file
  bool quiet = false;
};

// "slot 3: boot.bmp -> W:800 x H:480": each slot as the window's label
// reads once the command has passed it.
QString SlotLine(int index, const SlotReport& slot) {
  const QString text = slot.result == SlotResult::kNotReached ? QStringLiteral("no entry in the file, left as it was")
                       : slot.picture ? LoadedSlotLabel(slot.file, slot.picture->width(), slot.picture->height())
                                      : MissingSlotLabel(index);
  return QStringLiteral("slot %1: ").arg(index + 1) + text;
}

// The line of each slot the command reached; with `unreached`, of the others
// too. A slot file the command removed is named even when quiet.
void PrintSlots(const CommandReport& report, bool unreached, const CommandLineFiles& files, const Printing& print) {
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = report.perSlot[std::size_t(i)];
    const bool reached = slot.result != SlotResult::kNotReached;
    if (!print.quiet && (unreached || reached)) print.lines << SlotLine(i, slot).toStdString() << '\n';
    if (slot.result == SlotResult::kRemoved && files.removed().contains(slot.file)) {
      print.lines << "removed " << slot.file.toStdString() << '\n';
    }
  }
}

// The slot a failed command was working on: the first it did not finish, or
// -1 when it failed before the slots or after them.
int FailingSlot(const CommandReport& report) {
  if (!report.started()) return -1;
  for (int i = 0; i < kSlotCount; ++i) {
    if (report.perSlot[std::size_t(i)].result == SlotResult::kNotReached) return i;
  }
  return -1;
}

// What a command's error is about. An I/O error names the file it befell and
// the system's reason; any other error is about the slot's own file (pack)
// or the container (unpack). Texts that already name their file or slot
// ("Cannot create file ...", "Slot 3: ...") are not told twice.
struct FailureContext {
  const CommandLineFiles& files;
  const std::array<QString, kSlotCount>& slotFiles;
  QString container;
  bool pack = false;
};

QString DescribeFailure(const CommandError& e, const FailureContext& context) {
  const QString text = Text(e);
  int slot = FailingSlot(e.report());
  QString about;
  QString said = text;
  const std::optional<CommandLineFiles::Failure>& io = context.files.lastFailure();
  if (io && QString::fromStdString(io->text) == text) {
    about = io->path;
    said = WithReason(text, io->systemError);
    if (context.pack && about == context.container) slot = -1;  // the container, not a slot's file
  } else if (io && text.contains(QuotedFullPath(io->path))) {
    about.clear();
  } else {
    about = context.pack && slot >= 0 ? context.slotFiles[std::size_t(slot)] : context.container;
  }
  if (slot >= 0 && text.startsWith(QString::fromStdString(SlotPrefix(slot)))) slot = -1;
  // An unpack that stopped inside the file header never reached a slot.
  if (!context.pack && context.files.BytesReadFrom(context.container) < std::int64_t(kFileHeaderSize)) slot = -1;
  QString description;
  if (slot >= 0) description += QStringLiteral("slot %1: ").arg(slot + 1);
  if (!about.isEmpty()) description += about + QStringLiteral(": ");
  return description + said;
}

// Runs the command and prints what it did. A command that failed prints
// the slots it reached, and its error goes on to the caller; one that ended
// early (a file of fewer than eight entries) names the slots it left.
int RunAndPrint(CommandReport (*command)(SlotSet&), SlotSet& slotSet, const FailureContext& context,
                const Printing& print) {
  CommandReport report;
  try {
    report = command(slotSet);
  } catch (const CommandError& e) {
    PrintSlots(e.report(), false, context.files, print);
    throw Failure(DescribeFailure(e, context));
  }
  PrintSlots(report, true, context.files, print);
  if (!report.completion.isEmpty()) print.lines << report.completion.toStdString() << '\n';
  return 0;
}

// --- the commands ----------------------------------------------------------------

int RunInfo(const Invocation& invocation, CommandLineFiles& files, std::ostream& out) {
  RefuseSpecialFile(invocation.file);
  std::unique_ptr<ByteSource> file;
  ContainerInfo info;
  try {
    file = files.OpenForReading(ToPath(invocation.file));
    info = InspectContainer(*file);
  } catch (const IoError& e) {
    FailAbout(invocation.file, e);
  }
  if (invocation.json) {
    out << ContainerInfoJson(invocation.file, info).toStdString();
  } else {
    PrintContainerInfo(invocation.file, info, out);
  }
  return info.unpackError.isEmpty() ? 0 : kExitFailed;
}

// Without -C, a folder of the container's own: "StartUpRes" for
// StartUpRes.dll and for standard input, "image.unpacked" for a file named
// "image", so that no folder is named as the file itself.
QString DefaultUnpackFolder(const QString& container) {
  if (container == kStandardStream) return QStringLiteral("StartUpRes");
  const QFileInfo file(container);
  const QString base = file.completeBaseName();
  return base.isEmpty() || base == file.fileName() ? file.fileName() + QStringLiteral(".unpacked") : base;
}

QString UnpackFolder(const Invocation& invocation) {
  if (!invocation.directory.isNull()) {
    RequireFolder(invocation.directory);
    return invocation.directory;
  }
  const QString folder = DefaultUnpackFolder(invocation.file);
  std::error_code error;
  if (!IsFolder(folder) && !std::filesystem::create_directory(ToPath(folder), error)) {
    throw Failure(folder + QStringLiteral(": cannot make the folder"));
  }
  return folder;
}

int RunUnpack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  RequireFile(files, invocation.file);
  ConsoleWindow window(invocation.file, UnpackFolder(invocation));
  WorkingImage image(SystemPictureMemory());
  SlotSet slotSet(window, image, files);
  return RunAndPrint(UnpackCommand, slotSet, {files, slotSet.SlotFiles, invocation.file, false}, print);
}

std::array<QString, kSlotCount> SlotFilesIn(FileSystem& files, const QString& folder) {
  RequireFolder(folder);
  const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
  std::array<QString, kSlotCount> slotFiles;
  for (int i = 0; i < kSlotCount; ++i) {
    const QString file = prefix + SlotFileName(i);
    RefuseSpecialFile(file);
    if (files.Exists(ToPath(file))) slotFiles[std::size_t(i)] = file;
  }
  return slotFiles;
}

int RunPack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  // A slot named on the command line and missing is a typing error, not an
  // empty slot.
  for (const QString& file : invocation.slotFiles) {
    if (!file.isEmpty()) RequireFile(files, file);
  }
  ConsoleWindow window(invocation.output, QStringLiteral("./"));
  WorkingImage image(SystemPictureMemory());
  SlotSet slotSet(window, image, files);
  slotSet.SlotFiles = invocation.slotsGiven ? invocation.slotFiles : SlotFilesIn(files, invocation.directory);
  return RunAndPrint(PackCommand, slotSet, {files, slotSet.SlotFiles, invocation.output, true}, print);
}

// The convert library's refusal of a value ("size \"80x\": ...") is a usage error.
template <typename Parse>
auto ParseValue(Parse parse, const QString& text) {
  try {
    return parse(text);
  } catch (const Error& e) {
    throw UsageError(e.what());
  }
}

ConvertOptions ConvertOptionsOf(const Invocation& invocation, FileSystem& files) {
  ConvertOptions options;
  if (invocation.like.isNull()) {
    options.size = ParseValue(ParseSize, invocation.size);
  } else {
    // A slot outside 1 to 8 is a typing error; a file without that picture is a failure.
    const EntryReference entry = ParseValue(ParseLike, invocation.like);
    options.size = SizeOfEntry(entry.container, entry.slotNumber, files);
  }
  if (!invocation.fit.isNull()) options.fit = ParseValue(ParseFit, invocation.fit);
  if (!invocation.background.isNull()) options.background = ParseValue(ParseColour, invocation.background);
  if (!invocation.dither.isNull()) options.dither = ParseValue(ParseDither, invocation.dither);
  return options;
}

int RunConvert(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  const ConvertOptions options = ConvertOptionsOf(invocation, files);
  WorkingImage image(SystemPictureMemory());
  ConvertPicture(invocation.file, options, files, image);
  try {
    image.SaveToFile(invocation.output, files);
  } catch (const IoError& e) {
    FailAbout(invocation.output, e);
  }
  if (!print.quiet) {
    // The output as it was named, folder and all: "pics/1.bmp -> W:800 x H:480".
    print.lines << QStringLiteral("%1 -> W:%2 x H:%3")
                       .arg(invocation.output)
                       .arg(image.Width())
                       .arg(image.Height())
                       .toStdString()
                << '\n';
  }
  return 0;
}

// Binary bytes on a terminal help nobody and can upset it, as gzip knows.
void RefuseTerminalOutput(const QString& output) {
  if (output == kStandardStream && ::isatty(STDOUT_FILENO)) {
    throw Failure(QStringLiteral("-: standard output is a terminal; redirect it to a file or a pipe"));
  }
}

int Dispatch(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  RefuseTerminalOutput(invocation.output);
  PosixFileSystem system;
  CommandLineFiles files(system);
  // A file written to standard output leaves the lines to standard error.
  const Printing print{invocation.output == kStandardStream ? err : out, invocation.quiet};
  switch (invocation.command) {
    case Command::Help:
      out << (invocation.helpTopic == Command::Help ? HelpText() : CommandHelpText(invocation.helpTopic)).toStdString();
      return 0;
    case Command::Version: out << "bootpane-cli " BOOTPANE_VERSION "\n"; return 0;
    case Command::Info: return RunInfo(invocation, files, out);
    case Command::Unpack: return RunUnpack(invocation, files, print);
    case Command::Pack: return RunPack(invocation, files, print);
    case Command::Convert: return RunConvert(invocation, files, print);
  }
  return kExitFailed;
}

// Whether the command needs Qt's application object, which sets the user's
// locale (the system words its errors in it) and through which Qt finds its
// picture plugins. Help, the version and a usage error print the program's
// own fixed texts: they start without it, a millisecond or two sooner.
bool NeedsApplication(const QStringList& arguments) {
  try {
    const Command command = ParseArguments(arguments).command;
    return command != Command::Help && command != Command::Version;
  } catch (const UsageError&) {
    return false;
  }
}

}  // namespace

// The one place where errors meet the user: the program's text on stderr.
int Run(const QStringList& arguments, std::ostream& out, std::ostream& err) {
  try {
    return Dispatch(ParseArguments(arguments), out, err);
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
  // The raw bytes of each argument, never QCoreApplication::arguments(),
  // which has already decoded them.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << bootpane::cli::ArgumentFromBytes(QByteArray(argv[i]));
  std::optional<QCoreApplication> app;
  if (bootpane::cli::NeedsApplication(arguments)) app.emplace(argc, argv);
  return bootpane::cli::Run(arguments, std::cout, std::cerr);
}
