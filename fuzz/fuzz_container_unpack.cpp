// Arbitrary bytes as a StartUpRes.dll, read the way the unpack reads one: the
// file header, then up to eight entries, the words of each present one placed
// into the one working image by ReadEntryImage.
//
// Every result is checked against a plain reading of the same bytes by the
// five reading rules, written out below without buffers: the same entries,
// the same error, and each picture exactly its words from the top-left with
// every other pixel white (never a pixel of the picture before). Anything
// else is a finding too: a crash, a sanitizer report, or an allocation beyond
// -malloc_limit_mb (a reader that trusts a hostile header). Each input is read
// twice, the second time through a 7-byte buffer, so words straddle buffer
// ends and every refill path runs. A file the read-through passes has its
// slot files made straight from its words too, and each must be byte for
// byte the BMP of the picture its words make.
#include <QtGlobal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/bmp/bmp_writer.h"
#include "core/container/container_check.h"
#include "core/container/container_reader.h"
#include "core/container/entry_pixels.h"
#include "core/error.h"
#include "core/files/memory_file_system.h"
#include "core/commands/working_image.h"
#include "core/commands/unpack.h"
#include "core/image_limits.h"

namespace {

using namespace bootpane;

// The reading rules, spelled out: what the unpack must see in `bytes`.
struct Expected {
  std::vector<EntryHeader> entries;
  std::vector<std::vector<std::uint16_t>> words;  // per entry
  bool cutShort = false;                          // ends with "Read beyond end of file"
};

Expected ReadByTheRules(std::span<const std::uint8_t> bytes) {
  Expected e;
  std::size_t pos = 0;
  if (bytes.size() < kFileHeaderSize) return e.cutShort = true, e;
  pos = kFileHeaderSize;
  for (int i = 0; i < kSlotCount && pos < bytes.size(); ++i) {
    if (bytes.size() - pos < kEntryHeaderSize) return e.cutShort = true, e;
    e.entries.push_back(DecodeEntryHeader(bytes.data() + pos));
    pos += kEntryHeaderSize;
    e.words.emplace_back();
    const EntryHeader& h = e.entries.back();
    if (!h.HasImage()) continue;
    for (std::int64_t k = 0; k < (h.dataSize > 0 ? h.dataSize / 2 : 0) && pos < bytes.size(); ++k) {
      if (bytes.size() - pos == 1) return e.cutShort = true, e;
      e.words.back().push_back(DecodeFixed16(bytes.data() + pos));
      pos += 2;
    }
  }
  return e;
}

[[noreturn]] void Finding(const char* what, int entry) {
  std::fprintf(stderr, "entry %d: %s\n", entry, what);
  std::abort();
}

constexpr std::uint32_t kWhite = 0xFFFFFFFFu;

// The picture holds `words` from the top-left and white everywhere else.
void CheckPicture(const WorkingImage& image, const std::vector<std::uint16_t>& words, int entry) {
  const std::int64_t width = image.Width(), height = image.Height();
  const std::int64_t covered = std::min<std::int64_t>(std::int64_t(words.size()), width * height);
  for (std::int64_t k = 0; k < covered; ++k) {
    if (image.ScanLine(int(k / width))[k % width] != Rgb32FromColor(Rgb565ToColor(words[std::size_t(k)]))) {
      Finding("a pixel is not its word", entry);
    }
  }
  if (covered == width * height) return;
  for (std::int64_t x = covered % width; x < width; ++x) {
    if (image.ScanLine(int(covered / width))[x] != kWhite) Finding("a pixel no word reached is not white", entry);
  }
  // Whole rows no word reached, each compared with itself one pixel on: a
  // picture the header claims huge is checked at memcmp's speed.
  for (std::int64_t y = covered / width + 1; y < height; ++y) {
    const std::uint32_t* row = image.ScanLine(int(y));
    if (row[0] != kWhite || std::memcmp(row, row + 1, std::size_t(width - 1) * 4) != 0) {
      Finding("a row no word reached is not white", entry);
    }
  }
}

void ReadAsUnpackDoes(std::span<const std::uint8_t> bytes, std::size_t bufferSize, const Expected& expected) {
  MemorySource source(bytes);
  BufferedReader in(source, bufferSize);
  ContainerReader reader(in);
  WorkingImage image;  // one for all entries, as in the unpack
  std::size_t entries = 0;
  try {
    reader.ReadFileHeader();
    while (const std::optional<EntryHeader> entry = reader.NextEntry()) {
      const int index = reader.entriesRead() - 1;
      if (entries >= expected.entries.size() || *entry != expected.entries[entries]) Finding("another header", index);
      const std::vector<std::uint16_t>& words = expected.words[entries++];
      if (!entry->HasImage()) continue;
      const bool fits = ImageSizeFits(entry->width, entry->height);
      ReadEntryImage(reader, *entry, index, image);
      if (!fits) Finding("a picture beyond the limit was accepted", index);
      if (entry->width == 0 && !words.empty()) Finding("words for width 0 did not divide by zero", index);
      if (image.Width() != entry->width || image.Height() != entry->height) Finding("another size", index);
      CheckPicture(image, words, index);
    }
    if (expected.cutShort) Finding("a file cut short read without error", int(entries));
    if (entries != expected.entries.size()) Finding("fewer entries", int(entries));
  } catch (const Error& e) {
    const std::string text = e.what();
    const int index = int(entries) - 1;
    const bool sizeRefused = text.rfind("Slot ", 0) == 0;
    const bool divided = text == texts::kDivisionByZero;
    const bool cut = text == IoErrorText(kIoReadBeyondEnd);
    if (sizeRefused || divided) {
      const EntryHeader& h = expected.entries.at(std::size_t(index));
      if (sizeRefused && ImageSizeFits(h.width, h.height)) Finding("a picture that fits was refused", index);
      if (divided && (h.width != 0 || expected.words[std::size_t(index)].empty())) Finding("a wrong division", index);
    } else if (!cut || !expected.cutShort) {
      Finding(("unexpected error: " + text).c_str(), index);
    }
  }
}

struct ByteVector final : ByteSink {
  std::vector<std::uint8_t> bytes;
  void Write(const std::uint8_t* src, std::size_t size) override { bytes.insert(bytes.end(), src, src + size); }
};

// The picture of `words` at the entry's size, white where they end, saved.
std::vector<std::uint8_t> SavedPicture(const EntryHeader& h, const std::vector<std::uint16_t>& words) {
  Picture picture(h.width, h.height, HeapPictureMemory());
  picture.Fill(kWhite);
  const std::int64_t covered = std::min<std::int64_t>(std::int64_t(words.size()), std::int64_t(h.width) * h.height);
  for (std::int64_t k = 0; k < covered; ++k) {
    picture.Row(int(k / h.width))[k % h.width] = Rgb32FromColor(Rgb565ToColor(words[std::size_t(k)]));
  }
  ByteVector file;
  BufferedWriter out(file);
  WriteBmp24(picture, out);
  out.Flush();
  return file.bytes;
}

void WriteStraightFromTheWords(std::span<const std::uint8_t> bytes, const Expected& expected) {
  MemorySource source(bytes);
  BufferedReader in(source);
  std::vector<EntryExtent> entries;
  int slot = 0;
  try {
    CheckContainer(in, slot, [&entries](const EntryExtent& entry) { entries.push_back(entry); });
  } catch (const Error&) {
    return;  // the unpack writes nothing; ReadAsUnpackDoes checks the error
  }
  MemoryFileSystem files;
  files.Put("StartUpRes.dll", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  const std::unique_ptr<RandomAccessFile> container = files.OpenForRandomAccess("StartUpRes.dll");
  if (entries.size() != expected.entries.size()) Finding("the read-through saw other entries", int(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const EntryHeader& h = expected.entries[i];
    if (entries[i].header != h || std::size_t(entries[i].words) != expected.words[i].size()) {
      Finding("the read-through placed the words elsewhere", int(i));
    }
    if (!h.HasImage() || h.width <= 0 || h.height <= 0) continue;
    ByteVector file;
    WriteEntryBmp24(*container, entries[i], file);
    if (file.bytes != SavedPicture(h, expected.words[i])) Finding("a slot file made from the words differs", int(i));
  }
}

}  // namespace

// Qt's warnings would bury the fuzzer's own output; they are not findings.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  const Expected expected = ReadByTheRules(bytes);
  ReadAsUnpackDoes(bytes, kStreamBufferSize, expected);
  ReadAsUnpackDoes(bytes, 7, expected);
  WriteStraightFromTheWords(bytes, expected);
  return 0;
}
