// bootpane-cli: the window's pack and unpack for scripts, batches and
// machines without a screen, `info` to check a file before it goes onto a
// device, and `convert` to make any picture into a slot file of the device's
// size. The pack and the unpack are the core's commands (core/commands/);
// each slot's line and the last one are printed from the command's report,
// in the user's language (cli/language.h) and the terminal's encoding
// (cli/terminal.h). Plain C++ over the core and the OS layer: what needs Qt
// or libheif is in the convert module, loaded only by the commands that
// need a picture of theirs (cli/convert_module.h).

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/arguments.h"
#include "cli/command_line_files.h"
#include "cli/failure_report.h"
#include "cli/info.h"
#include "cli/language.h"
#include "cli/module_loader.h"
#include "cli/output.h"
#include "cli/sheet_command.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "core/commands/pack.h"
#include "core/commands/unpack.h"
#include "core/commands/working_image.h"
#include "core/container/container_survey.h"
#include "core/container/slot_sizes.h"
#include "core/error.h"
#include "system/linux/file_io.h"
#include "system/linux/helper_threads.h"
#include "system/linux/picture_memory.h"
#include "system/linux/process_signals.h"

namespace bootpane::cli {

namespace {

// The unpack quietly does nothing for a path that is no file (its dialog
// never offers one); here that is a mistake to report, with the system's reason.
void RequireFile(FileSystem& files, const std::string& path) {
  RefuseSpecialFile(path);
  if (files.Exists(path)) return;
  try {
    (void)files.OpenForReading(path);
  } catch (const IoError& e) {
    FailAbout(path, e);
  }
}

// --- what a command did ----------------------------------------------------------

// "slot 3 is 640 x 480, the others 800 x 480": a picture made for another
// device, most likely. Told, never refused: a device may take it.
void PrintOddSizes(const CommandReport& report, std::ostream& notes) {
  std::array<std::optional<Size>, kSlotCount> sizes;
  for (int i = 0; i < kSlotCount; ++i) sizes[std::size_t(i)] = report.perSlot[std::size_t(i)].picture;
  const SlotSizes survey = SurveySlotSizes(sizes);
  for (const OddSizedSlot& slot : survey.odd) {
    Oddity odd;
    odd.kind = OddityKind::kOddSize;
    odd.slot = slot.index + 1;
    odd.size = slot.size;
    odd.common = survey.common.value_or(Size{});
    odd.oneOtherSize = survey.oneOtherSize;
    PrintLine(notes, "bootpane-cli: " + OddityText(odd));
  }
}

std::string NotReachedLine(int number, bool salvaged) {
  return salvaged ? Tr("slot %1: not reached for the error below, left as it was", {number})
                  : Tr("slot %1: no entry in the file, left as it was", {number});
}

// "slot 1: 1.bmp, 800 x 480" / "1:1.bmp，800 x 480": the slot once, then what
// it shows once the command has passed it.
std::string SlotLine(int index, const SlotReport& slot, bool salvaged) {
  const int number = index + 1;
  if (slot.result == SlotResult::kNotReached) return NotReachedLine(number, salvaged);
  if (!slot.picture) return Tr("slot %1: empty", {number});
  return Tr("slot %1: %2, %3 x %4",
            {number, Name(slot.file.filename().native()), slot.picture->width, slot.picture->height});
}

// The line of each slot the command reached; with `unreached`, of the others
// too; and each slot file the command really removed.
void PrintSlots(const CommandReport& report, bool unreached, bool salvaged, const Printing& print) {
  if (print.quiet) return;
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = report.perSlot[std::size_t(i)];
    const bool reached = slot.result != SlotResult::kNotReached;
    if (unreached || reached) PrintLine(print.lines, SlotLine(i, slot, salvaged));
    if (slot.result == SlotResult::kRemoved && slot.fileRemoved) {
      PrintLine(print.lines, Tr("removed %1", {Name(slot.file.native())}));
    }
  }
}

// The last line of a command, naming what it read or wrote. For
// StartUpRes.dll in Chinese it is the window's own message; the Chinese line
// of an unpack names the container alone, as the window's message does.
std::string CompletionLine(Command command, const std::string& container, const std::string& folder) {
  if (command == Command::Pack) return Tr("wrote %1", {StreamOrPath(container, true)});
  return Tr("unpacked %1 into %2", {StreamOrPath(container, false), Name(folder)});
}

// Prints what the command did, from its report. A command that failed
// prints the slots it reached, and its error goes on to the caller; one that
// ended early (a file of fewer than eight entries) names the slots it left.
template <typename Run>
int RunAndPrint(Run command, bool salvage, const Printing& print, const std::string& completion) {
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

ContainerSurvey Survey(const std::string& path, CommandLineFiles& files) {
  RefuseSpecialFile(path);
  try {
    const std::unique_ptr<ByteSource> file = files.OpenForReading(path);
    return SurveyContainer(*file);
  } catch (const IoError& e) {
    FailAbout(path, e);
  } catch (const ContainerTooLong&) {
    throw Failure(Tr("%1: %2", {Name(path), StoppedAfterText()}));
  }
}

int RunInfo(const Invocation& invocation, CommandLineFiles& files, std::ostream& out) {
  const ContainerSurvey survey = Survey(invocation.file, files);
  const int status = survey.stop ? kExitFailed : 0;
  // -q: the exit status alone says whether the unpack would read the file.
  if (invocation.quiet) return status;
  if (invocation.json) {
    out << ContainerInfoJson(invocation.file, survey);
  } else {
    PrintContainerInfo(invocation.file, survey, out);
  }
  return status;
}

// Without -C, a folder of the container's own: "StartUpRes" for
// StartUpRes.dll and for standard input, "image.unpacked" for a file named
// "image", so that no folder is named as the file itself.
std::string DefaultUnpackFolder(const std::string& container) {
  if (container == kStandardStream) return "StartUpRes";
  const std::string name = container.substr(container.rfind('/') + 1);
  // The name before its last suffix, as the window's dialogs see it.
  const std::size_t dot = name.rfind('.');
  const std::string base = dot == std::string::npos ? name : name.substr(0, dot);
  // "..dll" would name the current folder and "...dll" its parent, where the
  // unpack would replace and remove the user's own slot files: a name of dots
  // alone is no folder of the container's own.
  const bool onlyDots = std::all_of(base.begin(), base.end(), [](char c) { return c == '.'; });
  return onlyDots || base == name ? name + ".unpacked" : base;
}

// The folder the unpack writes into, and whether it is there yet.
struct UnpackTarget {
  std::string folder;
  bool exists = true;
};

UnpackTarget UnpackFolder(const Invocation& invocation) {
  if (invocation.directory) {
    RequireFolder(*invocation.directory);
    return {*invocation.directory};
  }
  const std::string folder = DefaultUnpackFolder(invocation.file);
  return {folder, IsFolder(folder)};
}

void MakeFolder(const std::string& folder) {
  std::error_code error;
  if (!std::filesystem::create_directory(folder, error)) {
    throw Failure(Tr("%1: cannot make the folder (%2)", {Name(folder), SystemReason(error.value())}));
  }
}

std::string WithSlash(const std::string& folder) {
  return !folder.empty() && folder.back() == '/' ? folder : folder + '/';
}

UnpackRequest RequestOf(const Invocation& invocation, const std::string& folder) {
  UnpackRequest request;
  request.container = invocation.file;
  request.slotFolder = [folder] { return std::filesystem::path(folder); };
  request.salvage = invocation.salvage;
  return request;
}

// unpack --dry-run: what the unpack would write and remove, and the folder it
// would make, with nothing opened for writing and no folder made.
int RunDryRun(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  RequireFile(files, invocation.file);
  const UnpackTarget target = UnpackFolder(invocation);
  const std::string folder = WithSlash(target.folder);
  if (!target.exists) files.PlanFolderToBeMade(folder);
  CommandReport report;
  std::optional<FailureCause> failure;
  try {
    report = PlanUnpack(RequestOf(invocation, folder), folder, files);
  } catch (const CommandError& e) {
    // Without --salvage the unpack would change nothing; with it, the
    // slots before the error, unless the error comes before any slot.
    if (!invocation.salvage || e.cause().place.slot < 0) throw Failure(DescribeFailure(e.cause()));
    report = e.report();
    failure = e.cause();
  }
  if (print.quiet) return 0;
  if (!target.exists) PrintLine(print.lines, Tr("would make the folder %1", {Name(folder)}));
  for (int i = 0; i < kSlotCount; ++i) {
    const SlotReport& slot = report.perSlot[std::size_t(i)];
    const std::string file = folder + SlotFileName(i).native();
    if (slot.result == SlotResult::kWritten && slot.picture) {
      PrintLine(print.lines, Tr("would write %1, %2 x %3", {Name(file), slot.picture->width, slot.picture->height}));
    } else if (slot.result == SlotResult::kRemoved && slot.fileRemoved) {
      PrintLine(print.lines, Tr("would remove %1", {Name(file)}));
    } else if (slot.result == SlotResult::kRemoved) {
      PrintLine(print.lines, Tr("slot %1: empty", {i + 1}));
    } else {
      PrintLine(print.lines, NotReachedLine(i + 1, failure.has_value()));
    }
  }
  if (failure) PrintLine(print.lines, DescribeFailure(*failure));
  return 0;
}

// The command's threads are the OS layer's; the lines come from the report.
CommandTools ToolsOf(FileSystem& files, WorkingImage& image) {
  static SystemHelperThreads threads;
  return {files, image, &threads};
}

int RunUnpack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  if (invocation.dryRun) return RunDryRun(invocation, files, print);
  RequireFile(files, invocation.file);
  const UnpackTarget target = UnpackFolder(invocation);
  if (!target.exists) MakeFolder(target.folder);
  const std::string folder = WithSlash(target.folder);
  WorkingImage image(SystemPictureMemory());
  UnpackProgress progress;
  try {
    return RunAndPrint([&] { return Unpack(RequestOf(invocation, folder), ToolsOf(files, image), progress); },
                       invocation.salvage, print, CompletionLine(Command::Unpack, invocation.file, folder));
  } catch (...) {
    // A folder made for an unpack that failed is taken away again, when the
    // unpack left nothing in it.
    std::error_code ignored;
    if (!target.exists) std::filesystem::remove(target.folder, ignored);
    throw;
  }
}

std::array<std::filesystem::path, kSlotCount> SlotFilesOf(FileSystem& files, const std::string& folder) {
  RequireFolder(folder);
  const std::string prefix = WithSlash(folder);
  for (int i = 0; i < kSlotCount; ++i) RefuseSpecialFile(prefix + SlotFileName(i).native());
  const std::array<std::filesystem::path, kSlotCount> slotFiles = SlotFilesIn(prefix, files);
  // A folder with none of them is a typing error, and packing it would
  // blank every picture of the device.
  if (std::all_of(slotFiles.begin(), slotFiles.end(), [](const auto& file) { return file.empty(); })) {
    throw Failure(Tr("%1: holds none of the slot files 1.bmp to 8.bmp", {Name(folder)}));
  }
  return slotFiles;
}

int RunPack(const Invocation& invocation, CommandLineFiles& files, const Printing& print) {
  if (invocation.noClobber) {
    RefuseToReplace(invocation.Output(), files);
    files.RefuseExisting();
  }
  // A slot named on the command line and missing is a typing error, not an
  // empty slot.
  PackRequest request;
  request.output = invocation.Output();
  request.refuseExisting = invocation.noClobber;
  if (invocation.slotsGiven) {
    for (int i = 0; i < kSlotCount; ++i) {
      const std::string& file = invocation.slotFiles[std::size_t(i)];
      if (!file.empty()) RequireFile(files, file);
      request.slotFiles[std::size_t(i)] = file;
    }
  } else {
    request.slotFiles = SlotFilesOf(files, invocation.folder);
  }
  WorkingImage image(SystemPictureMemory());
  PackProgress progress;
  return RunAndPrint([&] { return Pack(request, ToolsOf(files, image), progress); }, false, print,
                     CompletionLine(Command::Pack, invocation.Output(), {}));
}

// Binary bytes on a terminal help nobody and can upset it, as gzip knows;
// a closed standard output (`>&-`) could take none of them.
void RefuseTerminalOutput(const std::string& output) {
  if (output != kStandardStream) return;
  if (::isatty(STDOUT_FILENO)) throw Failure(Tr("-: standard output is a terminal; redirect it to a file or a pipe"));
  const int flags = ::fcntl(STDOUT_FILENO, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) throw Failure(Tr("-: standard output is closed"));
}

int Dispatch(const Invocation& invocation, std::ostream& out, std::ostream& err) {
  RefuseTerminalOutput(invocation.Output());
  LinuxFileSystem system;
  CommandLineFiles files(system);
  // A file written to standard output leaves the lines to standard error.
  const Printing print{invocation.Output() == kStandardStream ? err : out, invocation.quiet};
  switch (invocation.command) {
    case Command::Help:
      Print(out, invocation.helpTopic == Command::Help ? HelpText() : CommandHelpText(invocation.helpTopic));
      return 0;
    case Command::Version: out << "bootpane-cli " BOOTPANE_VERSION "\n"; return 0;
    case Command::Info: return RunInfo(invocation, files, out);
    case Command::Unpack: return RunUnpack(invocation, files, print);
    case Command::Pack: return RunPack(invocation, files, {print.lines, print.quiet, &err});
    case Command::Convert: return LoadConvertModule().runConvert(ModuleSettingNow(), invocation, files, print);
    case Command::Sheet: return RunSheet(invocation, files, print.lines, OtherFormatsOfModule());
    case Command::Testcard: return RunTestcard(invocation, files, print.lines);
  }
  return kExitFailed;
}

// info --json is for programs: its texts are English whatever the locale.
Language LanguageFor(const std::vector<std::string>& arguments, Language language) {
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
  const std::string text = Tr("-: cannot write standard output");
  PrintLine(std::cerr, "bootpane-cli: " + (error != 0 ? WithReason(text, error) : text));
  return kExitFailed;
}

}  // namespace

// The one place where errors meet the user: the program's text on stderr.
int Run(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err) {
  try {
    return Dispatch(ParseArguments(arguments), out, err);
  } catch (...) {
    return ReportFailure(std::current_exception(), out, err);
  }
}

}  // namespace bootpane::cli

int main(int argc, char** argv) {
  bootpane::cli::HoldClosedStandardStreams();
  bootpane::PrepareProcessSignals();
  using namespace bootpane::cli;
  // The locale's encoding is read before the program's texts are set to UTF-8.
  const bootpane::Language asked = LanguageOfEnvironment();
  ProcessTerminal() = Terminal::OfLocale();
  // The raw bytes of each argument: file names are bytes on this system.
  const std::vector<std::string> arguments(argv + 1, argv + argc);
  SpeakLanguage(LanguageFor(arguments, asked));
  return CheckStandardOutput(Run(arguments, std::cout, std::cerr));
}
