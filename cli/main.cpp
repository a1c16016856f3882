// bootpane-cli: the window's pack and unpack for scripts, batches and
// machines without a screen, `info` to check a file before it goes onto a
// device, and `convert` to make any picture into a slot file of the device's
// size. The commands are the window's own, run through ConsoleWindow; each
// slot's line and the last one are printed from the command's report, in
// the user's language (cli/language.h) and the terminal's encoding
// (cli/terminal.h).

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/arguments.h"
#include "cli/command_line_files.h"
#include "cli/convert_command.h"
#include "cli/info.h"
#include "cli/language.h"
#include "cli/output.h"
#include "cli/terminal.h"
#include "cli/preview_output.h"
#include "cli/sheet_command.h"
#include "core/container/slot_sizes.h"
#include "core/error.h"
#include "qt/paths.h"
#include "core/commands/pack.h"
#include "core/commands/unpack.h"
#include "core/commands/working_image.h"
#include "slots/texts.h"
#include "system/posix/file_io.h"
#include "system/posix/helper_threads.h"
#include "system/posix/picture_memory.h"
#include "system/posix/process_signals.h"

namespace bootpane::cli {

namespace {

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

// --- what a command did ----------------------------------------------------------

// "slot 3 is 640 x 480, the others 800 x 480": a picture made for another
// device, most likely. Told, never refused: a device may take it.
QString OddSizeLine(const SlotSizes& survey, const OddSizedSlot& slot) {
  const Size common = survey.common.value_or(Size{});
  const QString text = survey.oneOtherSize ? Cli::tr("slot %1 is %2 x %3, the others %4 x %5")
                                           : Cli::tr("slot %1 is %2 x %3, most others %4 x %5");
  return text.arg(slot.index + 1).arg(slot.size.width).arg(slot.size.height).arg(common.width).arg(common.height);
}

void PrintOddSizes(const CommandReport& report, std::ostream& notes) {
  std::array<std::optional<Size>, kSlotCount> sizes;
  for (int i = 0; i < kSlotCount; ++i) {
    sizes[std::size_t(i)] = report.perSlot[std::size_t(i)].picture;
  }
  const SlotSizes survey = SurveySlotSizes(sizes);
  for (const OddSizedSlot& slot : survey.odd)
    PrintLine(notes, QStringLiteral("bootpane-cli: ") + OddSizeLine(survey, slot));
}

// "slot 1: 1.bmp, 800 x 480" / "1:1.bmp，800 x 480": the slot once, then what
// it shows once the command has passed it.
QString SlotLine(int index, const SlotReport& slot, bool salvaged) {
  const int number = index + 1;
  if (slot.result == SlotResult::kNotReached) {
    return salvaged ? Cli::tr("slot %1: not reached for the error below, left as it was").arg(number)
                    : Cli::tr("slot %1: no entry in the file, left as it was").arg(number);
  }
  if (!slot.picture) return Cli::tr("slot %1: empty").arg(number);
  return Cli::tr("slot %1: %2, %3 x %4")
      .arg(number)
      .arg(Name(FileNamePart(FromPath(slot.file))))
      .arg(slot.picture->width)
      .arg(slot.picture->height);
}

// The line of each slot the command reached; with `unreached`, of the others
// too; and each slot file the command removed.
void PrintSlots(const CommandReport& report, bool unreached, bool salvaged, const Printing& print) {
  if (print.quiet) return;
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = report.perSlot[std::size_t(i)];
    const bool reached = slot.result != SlotResult::kNotReached;
    if (unreached || reached) PrintLine(print.lines, SlotLine(i, slot, salvaged));
    if (slot.result == SlotResult::kRemoved && slot.fileRemoved) {
      PrintLine(print.lines, Cli::tr("removed %1").arg(Name(FromPath(slot.file))));
    }
  }
}

// "slot 6: pics/x.bmp: Bitmap image is not valid": the slot and the file a
// command's failure befell, each unless the error's own text tells it, then
// the text with the system's reason.
QString DescribeFailure(const FailureCause& cause) {
  const bool namesFile = cause.namedFile.has_value();
  // A text that names its file says the system's reason already.
  const QString reason = namesFile ? NamedFileText(*cause.namedFile, cause.ioCode, cause.systemError)
                         : cause.ioCode != 0
                             ? WithReason(IoText(cause.ioCode), cause.systemError)
                             : WithReason(WindowText(QString::fromStdString(cause.text)), cause.systemError);
  const QString place = FromPath(cause.place.file);
  const QString text = place.isEmpty() || namesFile ? reason : Cli::tr("%1: %2").arg(Name(place), reason);
  if (cause.place.slot < 0 || cause.textNamesSlot) return text;
  return Cli::tr("slot %1: %2").arg(cause.place.slot + 1).arg(text);
}

// The last line of a command, naming what it read or wrote. For
// StartUpRes.dll in Chinese it is the window's own message.
// The Chinese line of an unpack names the container alone, as the window's
// message does: its text has no %2 for the folder.
QString CompletionLine(Command command, const QString& container, const QString& folder) {
  if (command == Command::Pack) return Cli::tr("wrote %1").arg(StreamOrPath(container, true));
  const QString text = Cli::tr("unpacked %1 into %2");
  const QString named = StreamOrPath(container, false);
  return text.contains(QStringLiteral("%2")) ? text.arg(named, Name(folder)) : text.arg(named);
}

// Runs the command and prints what it did. A command that failed prints
// the slots it reached, and its error goes on to the caller; one that ended
// early (a file of fewer than eight entries) names the slots it left.
template <typename Command>
int RunAndPrint(Command command, bool salvage, const Printing& print, const QString& completion) {
  CommandReport report;
  try {
    report = command();
  } catch (const CommandError& e) {
    // A salvage names the slots the error kept it from, which stay as they were.
    PrintSlots(e.report(), salvage, salvage, print);
    throw Failure(DescribeFailure(e.cause()));
  }
  PrintSlots(report, true, false, print);
  if (report.completed && !print.quiet) PrintLine(print.lines, completion);
  if (print.notes && !print.quiet) PrintOddSizes(report, *print.notes);
  return 0;
}

// --- the commands ----------------------------------------------------------------

ContainerInfo Inspect(const QString& path, CommandLineFiles& files) {
  RefuseSpecialFile(path);
  try {
    const std::unique_ptr<ByteSource> file = files.OpenForReading(ToPath(path));
    return InspectContainer(*file);
  } catch (const IoError& e) {
    FailAbout(path, e);
  } catch (const StreamTooLong&) {
    throw Failure(Cli::tr("%1: %2").arg(Name(path), StoppedAfterText()));
  }
}

int RunInfo(const Invocation& invocation, CommandLineFiles& files, std::ostream& out) {
  const ContainerInfo info = Inspect(invocation.file, files);
  // -q: the exit status alone says whether the unpack would read the file.
  if (invocation.quiet) return info.unpackError.isEmpty() ? 0 : kExitFailed;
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

// The folder the unpack writes into, and whether it is there yet.
struct UnpackTarget {
  QString folder;
  bool exists = true;
};

UnpackTarget UnpackFolder(const Invocation& invocation) {
  if (!invocation.directory.isNull()) {
    RequireFolder(invocation.directory);
    return {invocation.directory};
  }
  const QString folder = DefaultUnpackFolder(invocation.file);
  return {folder, IsFolder(folder)};
}

void MakeFolder(const QString& folder) {
  std::error_code error;
  if (!std::filesystem::create_directory(ToPath(folder), error)) {
    throw Failure(Cli::tr("%1: cannot make the folder (%2)")
                      .arg(Name(folder), QString::fromStdString(SystemReason(error.value()))));
  }
}

QString WithSlash(const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; }

// unpack --dry-run: what the unpack would write and remove, from the reader's
// walk of the file, with nothing opened for writing and no folder made.
int RunDryRun(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  RequireFile(files, invocation.file);
  const UnpackTarget target = UnpackFolder(invocation);
  const ContainerInfo info = Inspect(invocation.file, files);
  const bool failed = !info.unpackError.isEmpty();
  if (failed && (!invocation.salvage || info.unpackErrorSlot == 0)) {
    const QString text = Cli::tr("%1: %2").arg(Name(invocation.file), info.unpackErrorLine);
    throw Failure(info.unpackErrorSlot > 0 ? Cli::tr("slot %1: %2").arg(info.unpackErrorSlot).arg(text) : text);
  }
  // The slots the unpack would pass: those before the error, or every entry.
  const int reached = failed ? info.unpackErrorSlot - 1 : int(info.entries.size());
  if (print.quiet) return 0;
  const QString folder = WithSlash(target.folder);
  if (!target.exists) PrintLine(print.lines, Cli::tr("would make the folder %1").arg(Name(folder)));
  for (int i = 0; i < kSlotCount; ++i) {
    const QString file = folder + FromPath(SlotFileName(i));
    if (i >= reached) {
      PrintLine(print.lines, failed ? Cli::tr("slot %1: not reached for the error below, left as it was").arg(i + 1)
                                    : Cli::tr("slot %1: no entry in the file, left as it was").arg(i + 1));
      continue;
    }
    const EntryHeader& entry = info.entries[std::size_t(i)].header;
    if (entry.HasImage()) {
      PrintLine(print.lines, Cli::tr("would write %1, %2 x %3").arg(Name(file)).arg(entry.width).arg(entry.height));
    } else if (target.exists && files.Exists(ToPath(file))) {
      PrintLine(print.lines, Cli::tr("would remove %1").arg(Name(file)));
    } else {
      PrintLine(print.lines, Cli::tr("slot %1: empty").arg(i + 1));
    }
  }
  if (failed) {
    PrintLine(print.lines,
              Cli::tr("slot %1: %2: %3").arg(info.unpackErrorSlot).arg(Name(invocation.file), info.unpackErrorLine));
  }
  return 0;
}

int RunUnpack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  if (invocation.dryRun) return RunDryRun(invocation, files, print);
  RequireFile(files, invocation.file);
  const UnpackTarget target = UnpackFolder(invocation);
  if (!target.exists) MakeFolder(target.folder);
  WorkingImage image(SystemPictureMemory());
  SystemHelperThreads threads;
  UnpackProgress progress;
  const UnpackRequest request{ToPath(invocation.file), [&target] { return ToPath(WithSlash(target.folder)); },
                              invocation.salvage};
  try {
    return RunAndPrint(
        [&] {
          return Unpack(request, {files, image, &threads}, progress);
        },
        invocation.salvage, print, CompletionLine(Command::Unpack, invocation.file, WithSlash(target.folder)));
  } catch (...) {
    // A folder made for an unpack that failed is taken away again, when the
    // unpack left nothing in it.
    std::error_code ignored;
    if (!target.exists) std::filesystem::remove(ToPath(target.folder), ignored);
    throw;
  }
}

std::array<std::filesystem::path, kSlotCount> SlotFilesIn(FileSystem& files, const QString& folder) {
  RequireFolder(folder);
  const QString prefix = WithSlash(folder);
  for (int i = 0; i < kSlotCount; ++i) RefuseSpecialFile(prefix + FromPath(SlotFileName(i)));
  const std::array<std::filesystem::path, kSlotCount> slotFiles = SlotFilesIn(ToPath(prefix), files);
  // A folder with none of them is a typing error, and packing it would
  // blank every picture of the device.
  if (std::all_of(slotFiles.begin(), slotFiles.end(), [](const auto& file) { return file.empty(); })) {
    throw Failure(Cli::tr("%1: holds none of the slot files 1.bmp to 8.bmp").arg(Name(folder)));
  }
  return slotFiles;
}

int RunPack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  if (invocation.noClobber) {
    RefuseToReplace(invocation.output, files);
    files.RefuseExisting();
  }
  // A slot named on the command line and missing is a typing error, not an
  // empty slot.
  for (const QString& file : invocation.slotFiles) {
    if (!file.isEmpty()) RequireFile(files, file);
  }
  WorkingImage image(SystemPictureMemory());
  SystemHelperThreads threads;
  PackProgress progress;
  PackRequest request{ToPath(invocation.output), {}};
  if (invocation.slotsGiven) {
    for (int i = 0; i < kSlotCount; ++i) {
      const QString& file = invocation.slotFiles[std::size_t(i)];
      if (!file.isEmpty()) request.slotFiles[std::size_t(i)] = ToPath(file);
    }
  } else {
    request.slotFiles = SlotFilesIn(files, invocation.directory);
  }
  return RunAndPrint(
      [&] {
        return Pack(request, {files, image, &threads}, progress);
      },
      false, print, CompletionLine(Command::Pack, invocation.output, {}));
}

// Binary bytes on a terminal help nobody and can upset it, as gzip knows;
// a closed standard output (`>&-`) could take none of them.
void RefuseTerminalOutput(const QString& output) {
  if (output != kStandardStream) return;
  if (::isatty(STDOUT_FILENO)) {
    throw Failure(Cli::tr("-: standard output is a terminal; redirect it to a file or a pipe"));
  }
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) throw Failure(Cli::tr("-: standard output is closed"));
}

int Dispatch(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  RefuseTerminalOutput(invocation.output);
  PosixFileSystem system;
  CommandLineFiles files(system);
  // A file written to standard output leaves the lines to standard error.
  const Printing print{invocation.output == kStandardStream ? err : out, invocation.quiet};
  switch (invocation.command) {
    case Command::Help:
      Print(out, invocation.helpTopic == Command::Help ? HelpText() : CommandHelpText(invocation.helpTopic));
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

// Whether the command needs Qt's application object, through which Qt finds
// its picture plugins and the translations are installed. Help, the version
// and a usage error in English print the program's own fixed texts: they
// start without it, a millisecond or two sooner.
bool NeedsApplication(const QStringList& arguments, Language language) {
  if (language != Language::kEnglish) return true;
  try {
    const Command command = ParseArguments(arguments).command;
    return command != Command::Help && command != Command::Version;
  } catch (const UsageError&) {
    return false;
  }
}

// info --json is for programs: its texts are English whatever the locale.
Language LanguageFor(const QStringList& arguments, Language language) {
  try {
    const Invocation invocation = ParseArguments(arguments);
    return invocation.command == Command::Info && invocation.json ? Language::kEnglish : language;
  } catch (const UsageError&) {
    return language;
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
  const QString text = Cli::tr("-: cannot write standard output");
  PrintLine(std::cerr, QStringLiteral("bootpane-cli: ") + (error != 0 ? WithReason(text, error) : text));
  return kExitFailed;
}

}  // namespace

// The one place where errors meet the user: the program's text on stderr.
int Run(const QStringList& arguments, std::ostream& out, std::ostream& err) {
  try {
    return Dispatch(ParseArguments(arguments), out, err);
  } catch (const UsageError& e) {
    // One line and where to read more, as GNU tools do.
    PrintLine(err, QStringLiteral("bootpane-cli: ") + e.text());
    PrintLine(err, TryHelpLine(e.command()));
    return kExitUsage;
  } catch (const Failure& e) {
    out.flush();  // the slot lines so far come before the error
    PrintLine(err, QStringLiteral("bootpane-cli: ") + e.text());
    return kExitFailed;
  } catch (const std::exception& e) {
    out.flush();
    PrintLine(err, QStringLiteral("bootpane-cli: ") + ErrorLine(e));
    return kExitFailed;
  }
}

}  // namespace bootpane::cli

int main(int argc, char** argv) {
  bootpane::cli::HoldClosedStandardStreams();
  bootpane::PrepareProcessSignals();
  using namespace bootpane::cli;
  // The locale's encoding is read before the program's texts are set to UTF-8.
  const Language asked = LanguageOfEnvironment();
  ProcessTerminal() = Terminal::OfLocale();
  // The raw bytes of each argument, never QCoreApplication::arguments(),
  // which has already decoded them.
  QStringList arguments;
  for (int i = 1; i < argc; ++i) arguments << ArgumentFromBytes(QByteArray(argv[i]));
  const Language language = LanguageFor(arguments, asked);
  std::optional<QCoreApplication> app;
  if (NeedsApplication(arguments, language)) app.emplace(argc, argv);
  // After the application object, which sets the locale of its own.
  SpeakLanguage(language, app ? &*app : nullptr);
  return CheckStandardOutput(Run(arguments, std::cout, std::cerr));
}
