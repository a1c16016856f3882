// bootpane-cli: the window's pack and unpack for scripts, batches and
// machines without a screen, `info` to check a file before it goes onto a
// device, and `convert` to make any picture into a slot file of the device's
// size. The commands are the window's own, run through ConsoleWindow; each
// slot's line and the last one are printed from the command's report.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <QFileInfo>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/arguments.h"
#include "cli/command_line_files.h"
#include "cli/console_window.h"
#include "cli/info.h"
#include "cli/preview_output.h"
#include "cli/sheet_command.h"
#include "convert/convert.h"
#include "core/container/slot_sizes.h"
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
  std::ostream* notes = nullptr;  // where a slot of another size is told, if anywhere
};

// "slot 3 is 640 x 480, the others 800 x 480": a picture made for another
// device, most likely. Told, never refused: a device may take it.
void PrintOddSizes(const CommandReport& report, std::ostream& notes) {
  std::array<std::optional<Size>, kSlotCount> sizes;
  for (int i = 0; i < kSlotCount; ++i) {
    const std::optional<QSize>& picture = report.perSlot[std::size_t(i)].picture;
    if (picture) sizes[std::size_t(i)] = Size{picture->width(), picture->height()};
  }
  const SlotSizes survey = SurveySlotSizes(sizes);
  for (const OddSizedSlot& slot : survey.odd) notes << "bootpane-cli: " << OddSizeText(survey, slot) << '\n';
}

// "slot 3: boot.bmp -> W:800 x H:480": each slot as the window's label
// reads once the command has passed it.
QString SlotLine(int index, const SlotReport& slot, const char* unreached = "no entry in the file, left as it was") {
  const QString text = slot.result == SlotResult::kNotReached ? QString::fromUtf8(unreached)
                       : slot.picture ? LoadedSlotLabel(slot.file, slot.picture->width(), slot.picture->height())
                                      : MissingSlotLabel(index);
  return QStringLiteral("slot %1: ").arg(index + 1) + text;
}

// The line of each slot the command reached; with `unreached`, of the others
// too. A slot file the command removed is named even when quiet.
void PrintSlots(const CommandReport& report, bool unreached, const CommandLineFiles& files, const Printing& print,
                const char* unreachedText = "no entry in the file, left as it was") {
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = report.perSlot[std::size_t(i)];
    const bool reached = slot.result != SlotResult::kNotReached;
    if (!print.quiet && (unreached || reached)) print.lines << SlotLine(i, slot, unreachedText).toStdString() << '\n';
    if (slot.result == SlotResult::kRemoved && files.removed().contains(slot.file)) {
      print.lines << "removed " << slot.file.toStdString() << '\n';
    }
  }
}

// "slot 6: pics/x.bmp: Bitmap image is not valid": the slot and the file a
// command's failure befell, each unless the error's own text tells it, then
// the text with the system's reason.
QString DescribeFailure(const FailureCause& cause) {
  QString description;
  if (cause.place.slot >= 0 && !cause.textNamesSlot)
    description += QStringLiteral("slot %1: ").arg(cause.place.slot + 1);
  if (!cause.place.file.isEmpty() && !cause.textNamesFile) description += cause.place.file + QStringLiteral(": ");
  return description + WithReason(QString::fromStdString(cause.text), cause.systemError);
}

// Runs the command and prints what it did. A command that failed prints
// the slots it reached, and its error goes on to the caller; one that ended
// early (a file of fewer than eight entries) names the slots it left.
int RunAndPrint(CommandReport (*command)(SlotSet&), SlotSet& slotSet, const CommandLineFiles& files,
                const Printing& print) {
  CommandReport report;
  try {
    report = command(slotSet);
  } catch (const CommandError& e) {
    // A salvage names the slots the error kept it from, which stay as they were.
    const bool salvage = command == SalvageCommand;
    PrintSlots(e.report(), salvage, files, print, "not reached for the error below, left as it was");
    throw Failure(DescribeFailure(e.cause()));
  }
  PrintSlots(report, true, files, print);
  if (!report.completion.isEmpty()) print.lines << report.completion.toStdString() << '\n';
  if (print.notes) PrintOddSizes(report, *print.notes);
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
  } catch (const ContainerTooLarge& e) {
    throw Failure(invocation.file + QStringLiteral(": ") + Text(e));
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
  // "..dll" would name the current folder and "...dll" its parent, where the
  // unpack would replace and remove the user's own slot files: a name of dots
  // alone is no folder of the container's own.
  const bool onlyDots = base.count(u'.') == base.size();
  return onlyDots || base == file.fileName() ? file.fileName() + QStringLiteral(".unpacked") : base;
}

// The folder the unpack writes into, and whether it was made for it.
struct UnpackTarget {
  QString folder;
  bool made = false;
};

UnpackTarget UnpackFolder(const Invocation& invocation) {
  if (!invocation.directory.isNull()) {
    RequireFolder(invocation.directory);
    return {invocation.directory};
  }
  const QString folder = DefaultUnpackFolder(invocation.file);
  if (IsFolder(folder)) return {folder};
  std::error_code error;
  if (!std::filesystem::create_directory(ToPath(folder), error)) {
    throw Failure(
        folder +
        QStringLiteral(": cannot make the folder (%1)").arg(QString::fromStdString(SystemReason(error.value()))));
  }
  return {folder, true};
}

int RunUnpack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  RequireFile(files, invocation.file);
  const UnpackTarget target = UnpackFolder(invocation);
  ConsoleWindow window(invocation.file, target.folder);
  WorkingImage image(SystemPictureMemory());
  SlotSet slotSet(window, image, files);
  try {
    return RunAndPrint(invocation.salvage ? SalvageCommand : UnpackCommand, slotSet, files, print);
  } catch (...) {
    // A folder made for an unpack that failed is taken away again, when the
    // unpack left nothing in it.
    std::error_code ignored;
    if (target.made) std::filesystem::remove(ToPath(target.folder), ignored);
    throw;
  }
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
  // A folder with none of them is a typing error, and packing it would
  // blank every picture of the device.
  if (std::all_of(slotFiles.begin(), slotFiles.end(), [](const QString& file) { return file.isEmpty(); })) {
    throw Failure(folder + QStringLiteral(": holds none of the slot files 1.bmp to 8.bmp"));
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
  return RunAndPrint(PackCommand, slotSet, files, print);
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
  // A size too large, or too wide for the dither, is a usage error too.
  try {
    CheckConvertOptions(options);
  } catch (const Error& e) {
    throw UsageError(e.what());
  }
  return options;
}

int RunConvert(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  const ConvertOptions options = ConvertOptionsOf(invocation, files);
  SizedPictureHook preview;
  if (!invocation.preview.isNull()) {
    preview = [&](const QImage& sized) {
      WriteDitherPreview(sized, invocation.preview, files, print.lines, print.quiet);
    };
  }
  WorkingImage image(SystemPictureMemory());
  ConvertPicture(invocation.file, options, files, image, preview);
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

// Binary bytes on a terminal help nobody and can upset it, as gzip knows;
// a closed standard output (`>&-`) could take none of them.
void RefuseTerminalOutput(const QString& output) {
  if (output != kStandardStream) return;
  if (::isatty(STDOUT_FILENO)) {
    throw Failure(QStringLiteral("-: standard output is a terminal; redirect it to a file or a pipe"));
  }
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) throw Failure(QStringLiteral("-: standard output is closed"));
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
    case Command::Pack: return RunPack(invocation, files, {print.lines, print.quiet, &err});
    case Command::Convert: return RunConvert(invocation, files, print);
    case Command::Sheet: return RunSheet(invocation, files, print.lines);
    case Command::Testcard: return RunTestcard(invocation, files, print.lines);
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

// A standard stream the caller closed (`>&-`) is taken by /dev/null, opened
// the way that stream is not used, so that its uses fail as on a closed one
// (EBADF) and no file the program opens can take its number: else the slot
// lines could land in a slot file, or `info -` read the container as stdin.
void HoldClosedStandardStreams() {
  for (const int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
    if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    const int held = ::open("/dev/null", fd == STDIN_FILENO ? O_WRONLY : O_RDONLY);
    if (held >= 0 && held != fd) {
      ::dup2(held, fd);
      ::close(held);
    }
  }
}

// As coreutils' close_stdout: output that did not all reach standard output
// is a failure, said on standard error with the system's reason.
int CheckStandardOutput(int status) {
  errno = 0;  // std::cout writes through stdout, whose failing flush sets it
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0;
  const int error = errno;
  if (flushed && !std::ferror(stdout) && std::cout.good()) return status;
  std::cerr << "bootpane-cli: -: cannot write standard output";
  if (error != 0) std::cerr << " (" << SystemReason(error) << ')';
  std::cerr << '\n';
  return kExitFailed;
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
  bootpane::cli::HoldClosedStandardStreams();
  bootpane::PrepareProcessSignals();
  // The raw bytes of each argument, never QCoreApplication::arguments(),
  // which has already decoded them.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << bootpane::cli::ArgumentFromBytes(QByteArray(argv[i]));
  std::optional<QCoreApplication> app;
  if (bootpane::cli::NeedsApplication(arguments)) app.emplace(argc, argv);
  return bootpane::cli::CheckStandardOutput(bootpane::cli::Run(arguments, std::cout, std::cerr));
}
