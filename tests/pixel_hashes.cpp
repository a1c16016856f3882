// Loads every file of the BMP suite twice and packs a set of them twice, and
// writes a hash of what came out, one line per file, to the file given:
//
//   bootpane_pixel_hashes OUTPUT
//
// Within one run the two loads and the two packs must agree (exit 1 if not).
// Across runs the output must not change, which the test that runs this
// program checks with the sanitizer's allocator filling new memory with 0x00
// in one run and 0xFF in the other: a pixel that no file byte decided, taken
// from memory as it was left, shows up as a difference.
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

#include "system/linux/file_io.h"
#include "core/commands/working_image.h"
#include "qt/paths.h"
#include "slots/commands.h"
#include "tests/support/fake_window.h"
#include "tests/support/test_files.h"

namespace {

using namespace bootpane;

std::string Pixels(const QString& path) {
  WorkingImage image;
  try {
    image.LoadFromFile(ToPath(path), testing::SystemFiles());
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (int y = 0; y < image.Height(); ++y) {
    hash.addData(QByteArrayView(reinterpret_cast<const char*>(image.ScanLine(y)), qsizetype(image.Width()) * 4));
  }
  return std::to_string(image.Width()) + "x" + std::to_string(image.Height()) + " " +
         hash.result().toHex().toStdString();
}

// The pack's output for eight slots, as its hash.
std::string Pack(const QStringList& slotFiles) {
  QTemporaryDir dir;
  testing::FakeWindow window(dir.path() + "/");
  WorkingImage image;
  LinuxFileSystem files;
  SlotSet slotSet(window, image, files);
  for (int i = 0; i < kSlotCount && i < slotFiles.size(); ++i) slotSet.SlotFiles[i] = slotFiles[i];
  const QString output = dir.path() + "/StartUpRes.dll";
  window.dialogAnswers.push_back(output);
  try {
    PackCommand(slotSet);
  } catch (const std::exception& e) {
    return std::string("error: ") + e.what();
  }
  return QCryptographicHash::hash(testing::ReadBytes(output), QCryptographicHash::Sha256).toHex().toStdString();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (!out) return 2;
  bool stable = true;
  const QDir suite(QStringLiteral(BOOTPANE_CORPUS_DIR));
  QStringList files;
  for (const char* folder : {"g", "q", "b"}) {
    for (const QString& name : QDir(suite.filePath(folder)).entryList({"*.bmp"}, QDir::Files, QDir::Name)) {
      files << suite.filePath(folder) + "/" + name;
    }
  }
  if (files.isEmpty()) {
    std::fprintf(stderr, "no BMP files in %s\n", BOOTPANE_CORPUS_DIR);
    return 2;
  }
  for (const QString& path : files) {
    const std::string first = Pixels(path), second = Pixels(path);
    const std::string name = suite.relativeFilePath(path).toStdString();
    if (first != second) {
      std::fprintf(stderr, "%s: two loads differ\n  %s\n  %s\n", name.c_str(), first.c_str(), second.c_str());
      stable = false;
    }
    std::fprintf(out, "%s %s\n", name.c_str(), first.c_str());
  }
  // Palette, RLE, cut RLE, 16- and 32-bit, top-down: one of each in the slots.
  QStringList slotFiles;
  for (const char* name : {"g/pal8.bmp", "g/pal4rle.bmp", "q/pal8rlecut.bmp", "g/rgb16-565.bmp", "g/rgb32bf.bmp",
                           "g/pal8topdown.bmp", "q/pal4rlecut.bmp", "g/rgb24.bmp"}) {
    slotFiles << suite.filePath(name);
  }
  const std::string first = Pack(slotFiles), second = Pack(slotFiles);
  if (first != second) {
    std::fprintf(stderr, "two packs of the same slots differ\n  %s\n  %s\n", first.c_str(), second.c_str());
    stable = false;
  }
  std::fprintf(out, "pack %s\n", first.c_str());
  return std::fclose(out) == 0 && stable ? 0 : 1;
}
