// Whole processes, the way a user or a script meets bootpane-cli, each beside
// a reference program run in the same iterations, so that both meet the same
// state of the machine:
//
// process/--version, process/info
//   bootpane-cli printing its version, and reading a container of eight
//   empty entries (the smallest there is), beside /bin/true.
// process/pack/SIZE, process/unpack/SIZE
//   bootpane-cli packing eight pictures of SIZE from a folder, and unpacking
//   their container into another, beside the durable limit: the reference
//   streamer `LIMIT565_DURABLE=1 limit565` doing the same, which writes each
//   output beside its target, flushes and renames it. ./dev bench builds it
//   from ../shared/bench/limit565.cpp and names it in BOOTPANE_LIMIT565; the
//   rows are skipped without it.
//
// Each program is started with posix_spawn and waited for, its output to
// /dev/null; before each start the written files are flushed (sync),
// outside the timing, so one run's writeback does not land in the next one.
// The row's time is bootpane-cli's. Counters: ref_ms and cli_ms, the median
// times; x_ref, the ratio of the medians, which the goals are set against;
// load, the load average over the last minute as the row began.
//
// The rows register themselves, so they run in the same program as the
// in-process rows: `./dev bench --benchmark_filter=process`.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/container/container_writer.h"
#include "system/linux/file_io.h"

extern char** environ;

namespace bootpane {
namespace {

constexpr const char* kTrueProgram = "/bin/true";

struct Command {
  std::vector<std::string> arguments;  // the program first
  std::vector<std::string> extraEnvironment;
};

// Runs `command` as a process whose standard output and error go to
// /dev/null, and gives its time in seconds; throws unless it exits with 0.
double RunProcess(const Command& command) {
  std::vector<char*> argv;
  for (const std::string& a : command.arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
  for (const std::string& e : command.extraEnvironment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const std::string& program = command.arguments.front();
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + program);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + program);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(program + " failed");
  return seconds;
}

double Median(std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  return n % 2 == 1 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
}

double LoadAverage() {
  std::ifstream loadavg("/proc/loadavg");
  double minute = 0;
  loadavg >> minute;
  return minute;
}

// The files the rows work on, in a temporary folder made once per row.
class Files {
 public:
  Files() {
    if (!dir_.isValid()) throw std::runtime_error("cannot make a temporary folder");
  }
  std::string Path(const char* name) const { return QFile::encodeName(dir_.filePath(name)).toStdString(); }
  void MakeFolder(const char* name) const {
    if (!QDir(dir_.path()).mkpath(name)) throw std::runtime_error("cannot make a folder");
  }

 private:
  QTemporaryDir dir_;
};

// A container of eight entries of `width` x `height` (none where 0), each
// word a different mix of its place and slot.
void WriteContainer(const std::string& path, int width, int height) {
  AtomicOutputFile output(path);
  BufferedWriter out(output);
  ContainerWriter writer(out);
  writer.WriteFileHeader();
  std::vector<std::uint16_t> row(static_cast<std::size_t>(width));
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (width == 0) {
      writer.WriteEntryHeader(AbsentEntry(slot));
      continue;
    }
    writer.WriteEntryHeader(PresentEntry(slot, width, height));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) row[std::size_t(x)] = std::uint16_t(x * 33 + y * 2049 + slot * 7919);
      writer.WriteWords(row.data(), row.size());
    }
  }
  writer.Finish();
  output.Commit();
}

const char* Limit565() { return std::getenv("BOOTPANE_LIMIT565"); }

// Runs the reference and bootpane-cli one after the other in each iteration.
void SideBySide(benchmark::State& state, const Command& reference, const Command& cli, bool flush) {
  state.counters["load"] = LoadAverage();
  std::vector<double> referenceTimes, cliTimes;
  try {
    for (auto _ : state) {
      if (flush) ::sync();
      referenceTimes.push_back(RunProcess(reference));
      if (flush) ::sync();
      const double seconds = RunProcess(cli);
      state.SetIterationTime(seconds);
      cliTimes.push_back(seconds);
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (cliTimes.empty()) return;
  state.counters["ref_ms"] = Median(referenceTimes) * 1e3;
  state.counters["cli_ms"] = Median(cliTimes) * 1e3;
  state.counters["x_ref"] = Median(cliTimes) / Median(referenceTimes);
}

void Startup(benchmark::State& state, bool info) {
  std::unique_ptr<Files> files;
  Command cli{{BOOTPANE_CLI_PATH, "--version"}, {}};
  try {
    if (info) {
      files = std::make_unique<Files>();
      WriteContainer(files->Path("StartUpRes.dll"), 0, 0);
      cli.arguments = {BOOTPANE_CLI_PATH, "info", files->Path("StartUpRes.dll")};
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  SideBySide(state, {{kTrueProgram}, {}}, cli, false);
}

// Both directions of one size: the pictures are the unpack's slot files of
// a container made here, so the pack and the limit read the same BMPs.
void PackOrUnpack(benchmark::State& state, bool pack, int width, int height) {
  if (Limit565() == nullptr) {
    state.SkipWithError("BOOTPANE_LIMIT565 names no limit565 (./dev bench builds it)");
    return;
  }
  std::unique_ptr<Files> files;
  try {
    files = std::make_unique<Files>();
    for (const char* folder : {"pictures", "cli", "ref"}) files->MakeFolder(folder);
    WriteContainer(files->Path("StartUpRes.dll"), width, height);
    RunProcess({{BOOTPANE_CLI_PATH, "unpack", "-q", files->Path("StartUpRes.dll"), "-C", files->Path("pictures")}, {}});
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  const std::string container = files->Path("StartUpRes.dll");
  const std::vector<std::string> durable = {"LIMIT565_DURABLE=1"};
  if (pack) {
    const Command limit{{Limit565(), "pack", files->Path("pictures"), files->Path("ref/StartUpRes.dll")}, durable};
    const std::string output = files->Path("cli/StartUpRes.dll");
    SideBySide(state, limit, {{BOOTPANE_CLI_PATH, "pack", "-q", "-o", output, files->Path("pictures")}, {}}, true);
  } else {
    const Command limit{{Limit565(), "unpack", container, files->Path("ref")}, durable};
    SideBySide(state, limit, {{BOOTPANE_CLI_PATH, "unpack", "-q", container, "-C", files->Path("cli")}, {}}, true);
  }
}

struct ProcessCase {
  const char* name;
  int width, height, iterations;
};

const bool kRegistered = [] {
  for (const bool info : {false, true}) {
    benchmark::RegisterBenchmark(info ? "process/info" : "process/--version",
                                 [info](benchmark::State& state) { Startup(state, info); })
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(100);
  }
  for (const ProcessCase& size : {ProcessCase{"800x480", 800, 480, 30}, ProcessCase{"4096x4096", 4096, 4096, 5}}) {
    for (const bool pack : {false, true}) {
      const std::string name = std::string(pack ? "process/pack/" : "process/unpack/") + size.name;
      const auto row = [pack, size](benchmark::State& state) { PackOrUnpack(state, pack, size.width, size.height); };
      benchmark::RegisterBenchmark(name.c_str(), row)
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(size.iterations);
    }
  }
  return true;
}();

}  // namespace
}  // namespace bootpane
