// Pack and unpack of eight pictures, timed through the real commands: the real
// working image, real files in a temporary folder, and a scripted window that
// answers the dialogs and does nothing else. Each command is set beside its
// floor, the same bytes moved by a plain loop through one reused 1 MiB buffer
// with no conversion at all:
//   unpack: the container is read and as many bytes as the eight BMP files
//           hold are written, one file per slot;
//   pack:   the eight BMP files are read and the container's bytes written.
//
// One row for each picture size and direction. Every iteration runs, one
// after the other so that all of them meet the same state of the machine,
// four floors and the command:
//   floor     each output written as the command writes it: beside its
//             target, fdatasync'd, renamed into place (one file per slot
//             for unpack, the container for pack);
//   synced    the same, and the folder fsync'd after each rename, as the
//             command does so that a power cut cannot lose the new name:
//             a second flush of the disk per file, which the floor leaves out;
//   inplace   each output overwritten in place and fdatasync'd;
//   plain     each output overwritten in place, as cp does it;
//   command   in a fresh window and working image, as right after start-up;
//             its time is the row's time.
// Counters: floor_ms, synced_ms, inplace_ms and plain_ms, the floors' mean
// times; x_floor, x_synced and x_plain, the command's time over the floor's,
// over synced's and over plain's;
// base_MiB, the resident memory when the row began; peak_MiB, the peak
// resident memory during the row (getrusage, with the peak reset before each
// row).
//
// Output files are flushed with sync() after every step, outside the timing,
// so one step's writeback does not land in the next one's time.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/container/container_writer.h"
#include "core/error.h"
#include "system/linux/file_io.h"
#include "system/linux/helper_threads.h"
#include "system/linux/picture_memory.h"
#include "qt/paths.h"
#include "core/commands/working_image.h"
#include "slots/commands.h"
#include "tests/support/fake_window.h"

namespace bootpane {
namespace {

using Clock = std::chrono::steady_clock;

struct Case {
  const char* name;
  int width;
  int height;
  int iterations;  // the large case moves 256 MiB of container per run
};

// clang-format off
constexpr Case kCases[] = {
    {"800x480", 800, 480, 30},
    {"2048x2048", 2048, 2048, 6},
    {"4096x4096", 4096, 4096, 3},
};
// clang-format on

// Every value of every channel occurs (x runs through all reds, y through all
// greens, the sum through all blues) and neighbouring pixels differ; the slot
// shifts the pattern so no two pictures are alike.
ColorValue TestColor(int slot, int x, int y) {
  return MakeColor(std::uint8_t(x + 31 * slot), std::uint8_t(y + 7 * slot), std::uint8_t(3 * x + 5 * y + 11 * slot));
}

std::int64_t BmpFileBytes(std::int64_t width, std::int64_t height) { return 54 + (width * 24 + 31) / 32 * 4 * height; }

// The files of one picture size: eight BMPs written by Qt's own writer, and the
// container they pack into, written directly.
struct Dataset {
  explicit Dataset(const Case& c) : width(c.width), height(c.height) {
    if (!dir.isValid() || !QDir(dir.path()).mkpath("in") || !QDir(dir.path()).mkpath("out")) {
      throw std::runtime_error("cannot make a temporary folder");
    }
    QImage picture(width, height, QImage::Format_RGB32);
    AtomicOutputFile file(ToPath(container));
    BufferedWriter out(file);
    ContainerWriter writer(out);
    writer.WriteFileHeader();
    std::vector<std::uint16_t> words(static_cast<std::size_t>(width));
    for (int slot = 0; slot < kSlotCount; ++slot) {
      writer.WriteEntryHeader(PresentEntry(slot, width, height));
      for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(picture.scanLine(y));
        for (int x = 0; x < width; ++x) {
          const ColorValue c = TestColor(slot, x, y);
          row[x] = Rgb32FromColor(c);
          words[std::size_t(x)] = ColorToRgb565(c);
        }
        writer.WriteWords(words.data(), words.size());
      }
      bmps[std::size_t(slot)] = In("slot" + QString::number(slot + 1) + ".bmp");
      if (!picture.save(bmps[std::size_t(slot)], "BMP")) throw std::runtime_error("cannot write a BMP");
      bmpBytes[std::size_t(slot)] = QFileInfo(bmps[std::size_t(slot)]).size();
    }
    writer.Finish();
    file.Commit();
    containerBytes = QFileInfo(container).size();
  }

  QString In(const QString& name) const { return dir.path() + "/in/" + name; }
  QString Out(const QString& name) const { return dir.path() + "/out/" + name; }
  // Bytes of entry i as it stands in the container; entry 0 carries the file header.
  std::int64_t EntryBytes(int slot) const {
    return (slot == 0 ? std::int64_t(kFileHeaderSize) : 0) + std::int64_t(kEntryHeaderSize) +
           std::int64_t(kPixelWordSize) * width * height;
  }

  const int width, height;
  QTemporaryDir dir;  // before the paths below, which name files in it
  const QString container = In("StartUpRes.dll");
  std::array<QString, kSlotCount> bmps;
  std::array<std::int64_t, kSlotCount> bmpBytes{};
  std::int64_t containerBytes = 0;
};

// One size at a time on disk: the large one takes 640 MiB of input.
Dataset& DatasetFor(const Case& c) {
  static std::unique_ptr<Dataset> current;
  if (!current || current->width != c.width || current->height != c.height) {
    current.reset();
    current = std::make_unique<Dataset>(c);
  }
  return *current;
}

// --- Memory -----------------------------------------------------------------

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return double(resident) * double(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double PeakMiB() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

// Linux resets the peak resident size (VmHWM, and with it ru_maxrss) when 5 is
// written here; without it the peak would be the whole run's so far.
void ResetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
}

// --- The floor ----------------------------------------------------------------

constexpr std::size_t kFloorBufferSize = 1 << 20;

std::uint8_t* FloorBuffer() {
  static std::vector<std::uint8_t> buffer(kFloorBufferSize, 0x5A);  // touched once, here
  return buffer.data();
}

int Open(const QString& path, int flags) {
  const int fd = ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC, 0666);
  if (fd < 0) throw std::runtime_error("cannot open " + path.toStdString());
  return fd;
}

void WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n <= 0) throw std::runtime_error("write failed");
    bytes += n;
    size -= std::size_t(n);
  }
}

// Reads `readBytes` from `in` and writes `writeBytes` to `out`, a buffer at a
// time; whichever count is larger goes on alone once the other is done.
void Stream(int in, std::int64_t readBytes, int out, std::int64_t writeBytes) {
  std::uint8_t* buffer = FloorBuffer();
  while (readBytes > 0 || writeBytes > 0) {
    if (readBytes > 0) {
      const ssize_t n = ::read(in, buffer, std::size_t(std::min<std::int64_t>(readBytes, kFloorBufferSize)));
      if (n <= 0) throw std::runtime_error("read failed");
      readBytes -= n;
    }
    if (writeBytes > 0) {
      const std::size_t n = std::size_t(std::min<std::int64_t>(writeBytes, kFloorBufferSize));
      WriteAll(out, buffer, n);
      writeBytes -= std::int64_t(n);
    }
  }
}

enum class FloorKind { kFloor, kSynced, kInPlace, kPlain };

// An output file of the floor, opened and closed the way `kind` says.
class FloorOutput {
 public:
  FloorOutput(const QString& path, FloorKind kind)
      : path_(QFile::encodeName(path).toStdString()), temporary_(path_ + ".floor.tmp"), kind_(kind) {
    fd_ = Beside() ? Open(temporary_, O_WRONLY | O_CREAT | O_EXCL) : Open(path_, O_WRONLY | O_CREAT | O_TRUNC);
  }
  ~FloorOutput() {
    if (fd_ >= 0) ::close(fd_);
  }
  int fd() const { return fd_; }
  void Finish() {
    if (kind_ != FloorKind::kPlain && ::fdatasync(fd_) != 0) throw std::runtime_error("fdatasync failed");
    ::close(fd_);
    fd_ = -1;
    if (Beside() && ::rename(temporary_.c_str(), path_.c_str()) != 0) throw std::runtime_error("rename failed");
    if (kind_ == FloorKind::kSynced) {
      const std::string folder = path_.substr(0, path_.rfind('/') + 1);
      const int directory = Open(folder, O_RDONLY | O_DIRECTORY);
      const int synced = ::fsync(directory);
      ::close(directory);
      if (synced != 0) throw std::runtime_error("fsync of the folder failed");
    }
  }

 private:
  static int Open(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC, 0666);
    if (fd < 0) throw std::runtime_error("cannot open " + path);
    return fd;
  }

  bool Beside() const { return kind_ == FloorKind::kFloor || kind_ == FloorKind::kSynced; }

  std::string path_, temporary_;
  FloorKind kind_;
  int fd_ = -1;
};

void UnpackFloor(const Dataset& data, FloorKind kind) {
  const int in = Open(data.container, O_RDONLY);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    FloorOutput out(data.Out(QString::number(slot + 1) + ".bmp"), kind);
    Stream(in, data.EntryBytes(slot), out.fd(), BmpFileBytes(data.width, data.height));
    out.Finish();
  }
  ::close(in);
}

void PackFloor(const Dataset& data, FloorKind kind) {
  FloorOutput out(data.Out("StartUpRes.dll"), kind);
  for (int slot = 0; slot < kSlotCount; ++slot) {
    const int in = Open(data.bmps[std::size_t(slot)], O_RDONLY);
    Stream(in, data.bmpBytes[std::size_t(slot)], out.fd(), data.EntryBytes(slot));
    ::close(in);
  }
  out.Finish();
}

// --- The commands -------------------------------------------------------------

// A fresh window and working image for each run, as right after start-up,
// with the helper threads the programs give their commands.
struct Window {
  explicit Window(const Dataset& data) : fake(data.Out("")), slotSet(fake, image, files, &threads) {}
  testing::FakeWindow fake;
  WorkingImage image{SystemPictureMemory()};
  LinuxFileSystem files;
  SystemHelperThreads threads;
  SlotSet slotSet;
};

bool SameBytes(const QString& a, const QString& b) {
  static std::vector<char> bufferA(kFloorBufferSize), bufferB(kFloorBufferSize);
  QFile fa(a), fb(b);
  if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly) || fa.size() != fb.size()) return false;
  for (;;) {
    const qint64 n = fa.read(bufferA.data(), qint64(bufferA.size()));
    if (n < 0 || fb.read(bufferB.data(), qint64(bufferB.size())) != n) return false;
    if (n == 0) return true;
    if (std::memcmp(bufferA.data(), bufferB.data(), std::size_t(n)) != 0) return false;
  }
}

// Whether a run did the job: "" when it did, else what is wrong.
std::string CheckUnpack(const Dataset& data, const Window& w) {
  if (w.fake.messages.size() != 1) return "unpack did not finish";
  for (int n = 1; n <= kSlotCount; ++n) {
    if (QFileInfo(data.Out(QString::number(n) + ".bmp")).size() != BmpFileBytes(data.width, data.height)) {
      return "slot file " + std::to_string(n) + " has the wrong size";
    }
  }
  return "";
}

std::string CheckPack(const Dataset& data, const Window& w) {
  if (w.fake.messages.size() != 1) return "pack did not finish";
  // The pictures were made from the container's own words, so packing them
  // must give back the very same file.
  if (!SameBytes(data.Out("StartUpRes.dll"), data.container)) return "packed container differs";
  return "";
}

// --- Running and reporting ------------------------------------------------------

enum class Direction { kUnpack, kPack };

std::string Name(Direction direction, const Case& c) {
  return std::string(direction == Direction::kUnpack ? "unpack/" : "pack/") + c.name;
}

template <typename Work>
double Seconds(Work work) {
  const Clock::time_point start = Clock::now();
  work();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// One floor run, flushed afterwards outside its time.
double Floor(Direction direction, const Dataset& data, FloorKind kind) {
  const double seconds = Seconds([&] {
    if (direction == Direction::kUnpack) {
      UnpackFloor(data, kind);
    } else {
      PackFloor(data, kind);
    }
  });
  ::sync();
  return seconds;
}

// The command's run in a fresh window; what went wrong, or "".
std::string Command(Direction direction, const Dataset& data, double& seconds) {
  Window window(data);
  if (direction == Direction::kUnpack) {
    window.fake.dialogAnswers.push_back(data.container);
    seconds = Seconds([&] { UnpackCommand(window.slotSet); });
    return CheckUnpack(data, window);
  }
  for (int i = 0; i < kSlotCount; ++i) window.slotSet.SlotFiles[std::size_t(i)] = data.bmps[std::size_t(i)];
  window.fake.dialogAnswers.push_back(data.Out("StartUpRes.dll"));
  seconds = Seconds([&] { PackCommand(window.slotSet); });
  return CheckPack(data, window);
}

void Run(benchmark::State& state, Direction direction, const Case& c) {
  Dataset* data = nullptr;
  try {
    data = &DatasetFor(c);
  } catch (const std::exception& e) {
    state.SkipWithError(e.what());
    return;
  }
  FloorBuffer();
  ::sync();
  ResetPeak();
  const double base = ResidentMiB();
  double floor = 0, synced = 0, inPlace = 0, plain = 0, command = 0;
  std::int64_t runs = 0;
  std::string problem;
  for (auto _ : state) {
    try {
      floor += Floor(direction, *data, FloorKind::kFloor);
      synced += Floor(direction, *data, FloorKind::kSynced);
      inPlace += Floor(direction, *data, FloorKind::kInPlace);
      plain += Floor(direction, *data, FloorKind::kPlain);
      double seconds = 0;
      problem = Command(direction, *data, seconds);
      state.SetIterationTime(seconds);
      command += seconds;
    } catch (const std::exception& e) {
      problem = e.what();
    }
    ::sync();
    ++runs;
    if (!problem.empty()) {
      state.SkipWithError(problem.c_str());
      return;
    }
  }
  if (runs == 0) return;
  state.counters["floor_ms"] = floor / double(runs) * 1e3;
  state.counters["synced_ms"] = synced / double(runs) * 1e3;
  state.counters["inplace_ms"] = inPlace / double(runs) * 1e3;
  state.counters["plain_ms"] = plain / double(runs) * 1e3;
  state.counters["x_floor"] = command / floor;
  state.counters["x_synced"] = command / synced;
  state.counters["x_plain"] = command / plain;
  state.counters["base_MiB"] = base;
  state.counters["peak_MiB"] = PeakMiB();
}

void RegisterAll() {
  for (const Case& c : kCases) {
    for (Direction direction : {Direction::kUnpack, Direction::kPack}) {
      benchmark::RegisterBenchmark(Name(direction, c).c_str(),
                                   [direction, &c](benchmark::State& state) { Run(state, direction, c); })
          ->UseManualTime()
          ->Unit(benchmark::kMillisecond)
          ->Iterations(c.iterations);
    }
  }
}

}  // namespace
}  // namespace bootpane

int main(int argc, char** argv) {
  bootpane::RegisterAll();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
