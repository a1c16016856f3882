// Start-up: how long bootpane-cli takes as a process for the shortest jobs a
// script gives it, beside a process that does nothing at all.
//
// start/PROGRAM
//   In each iteration, one after the other so that both meet the same state
//   of the machine: the floor, /bin/true, and then bootpane-cli with
//     --version   nothing but the line it prints;
//     info        a container of eight empty entries, the smallest there is;
//   each started with posix_spawn and waited for, its output to /dev/null.
//   The row's time is bootpane-cli's. Counters: floor_ms, the floor's mean
//   time; x_floor, bootpane-cli's time over the floor's.
//
// The rows register themselves, so they run in the same program as the pack
// and unpack rows: `./dev bench --benchmark_filter=start`.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/container/container_writer.h"
#include "qt/paths.h"
#include "system/posix/file_io.h"

extern char** environ;

namespace bootpane {
namespace {

constexpr int kIterations = 100;
constexpr const char* kFloorProgram = "/bin/true";

// A container of eight entries without pictures, made once.
const std::string& EmptyContainer() {
  static QTemporaryDir dir;
  static const std::string path = [] {
    if (!dir.isValid()) throw std::runtime_error("cannot make a temporary folder");
    const QString file = dir.filePath(QStringLiteral("StartUpRes.dll"));
    AtomicOutputFile output(ToPath(file));
    BufferedWriter out(output);
    ContainerWriter writer(out);
    writer.WriteFileHeader();
    for (int slot = 0; slot < kSlotCount; ++slot) writer.WriteEntryHeader(AbsentEntry(slot));
    writer.Finish();
    output.Commit();
    return QFile::encodeName(file).toStdString();
  }();
  return path;
}

// Runs `arguments` (the program first) as a process whose standard output
// and error go to /dev/null, and gives its time in seconds; throws unless it
// exits with 0.
double RunProcess(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start " + arguments[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("cannot wait for " + arguments[0]);
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error(arguments[0] + " failed");
  return seconds;
}

// `command` gives the program and its arguments when the row starts, so a
// file it needs is made outside the timing.
void Startup(benchmark::State& state, std::vector<std::string> (*command)()) {
  double floor = 0, program = 0;
  std::int64_t runs = 0;
  try {
    const std::vector<std::string> arguments = command();
    for (auto _ : state) {
      floor += RunProcess({kFloorProgram});
      const double seconds = RunProcess(arguments);
      state.SetIterationTime(seconds);
      program += seconds;
      ++runs;
    }
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  if (runs == 0) return;
  state.counters["floor_ms"] = floor / double(runs) * 1e3;
  state.counters["x_floor"] = program / floor;
}

std::vector<std::string> Version() { return {BOOTPANE_CLI_PATH, "--version"}; }
std::vector<std::string> Info() { return {BOOTPANE_CLI_PATH, "info", EmptyContainer()}; }

const bool kRegistered = [] {
  for (const auto& [name, command] : {std::pair{"start/--version", &Version}, std::pair{"start/info", &Info}}) {
    benchmark::RegisterBenchmark(name, Startup, command)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(kIterations);
  }
  return true;
}();

}  // namespace
}  // namespace bootpane
