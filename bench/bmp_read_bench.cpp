// Reading eight 800 x 480 slot files, as the pack does: the core reader
// against the program's earlier reader (Qt's, with its own loop for the
// usual layout; tests/support/qt_bmp_oracle.h), at 24 and 32 bits, each
// into one reused picture. The files are real files in a temporary folder,
// read through pread for the core reader and QFile for the other, so both
// pay for the system's reads; the page cache holds them after the first.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/bmp/bmp_format.h"
#include "core/bmp/bmp_reader.h"
#include "core/container/little_endian.h"
#include "core/error.h"
#include "tests/support/qt_bmp_oracle.h"

namespace bootpane {
namespace {

constexpr int kWidth = 800, kHeight = 480, kSlots = 8;

// A plain file read through pread, the least a reader can cost.
class PreadFile final : public RandomAccessFile {
 public:
  explicit PreadFile(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
    if (fd_ < 0) throw Error("cannot open " + path);
    size_ = std::uint64_t(::lseek(fd_, 0, SEEK_END));
  }
  ~PreadFile() override { ::close(fd_); }
  std::uint64_t Size() const override { return size_; }
  std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t size) override {
    std::size_t done = 0;
    while (done < size) {
      const ssize_t n = ::pread(fd_, dst + done, size - done, off_t(offset + done));
      if (n < 0) throw IoError(kIoAccessDenied);
      if (n == 0) break;
      done += std::size_t(n);
    }
    return done;
  }

 private:
  int fd_;
  std::uint64_t size_;
};

// Eight files of one depth, each a different pattern.
struct SlotFiles {
  explicit SlotFiles(int bitCount) {
    for (int slot = 0; slot < kSlots; ++slot) {
      const std::int64_t rowBytes = bmp::RowBytes(kWidth, bitCount);
      std::vector<std::uint8_t> file(bmp::kHeadersSize + std::size_t(rowBytes) * kHeight, 0);
      file[0] = 'B';
      file[1] = 'M';
      EncodeFixed32(&file[bmp::kFileSize], std::int32_t(file.size()));
      EncodeFixed32(&file[bmp::kDataOffset], std::int32_t(bmp::kHeadersSize));
      EncodeFixed32(&file[bmp::kInfoSize], std::int32_t(bmp::kInfoHeaderSize));
      EncodeFixed32(&file[bmp::kWidth], kWidth);
      EncodeFixed32(&file[bmp::kHeight], kHeight);
      EncodeFixed16(&file[bmp::kPlanes], 1);
      EncodeFixed16(&file[bmp::kBitCount], std::uint16_t(bitCount));
      for (std::size_t i = bmp::kHeadersSize; i < file.size(); ++i) file[i] = std::uint8_t(i * 7 + slot * 31);
      const std::string path = folder.filePath(QString::number(slot + 1) + ".bmp").toStdString();
      std::FILE* out = std::fopen(path.c_str(), "wb");
      std::fwrite(file.data(), 1, file.size(), out);
      std::fclose(out);
      paths.push_back(path);
    }
  }
  QTemporaryDir folder;
  std::vector<std::string> paths;
};

void CoreReader(benchmark::State& state) {
  const SlotFiles files(int(state.range(0)));
  Picture picture;
  for (auto _ : state) {
    for (const std::string& path : files.paths) {
      PreadFile file(path);
      ReadBmp(file, picture, HeapPictureMemory());
      benchmark::DoNotOptimize(picture.pixels());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSlots);
}

void EarlierQtReader(benchmark::State& state) {
  const SlotFiles files(int(state.range(0)));
  QImage picture;
  for (auto _ : state) {
    for (const std::string& path : files.paths) {
      QFile file(QString::fromStdString(path));
      file.open(QIODevice::ReadOnly);
      QtReadBmp(file, picture);
      benchmark::DoNotOptimize(picture.constBits());
    }
  }
  state.SetItemsProcessed(state.iterations() * kSlots);
}

BENCHMARK(CoreReader)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);
BENCHMARK(EarlierQtReader)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace bootpane

BENCHMARK_MAIN();
