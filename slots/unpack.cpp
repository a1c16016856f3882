#include <algorithm>

#include "container/error.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/pixel_rows.h"
#include "slots/commands.h"

namespace bootpane {

namespace {

// Words are decoded a chunk at a time into a buffer on the stack, small
// enough to stay in cache between decoding and converting.
constexpr std::size_t kWordChunk = 8 * 1024;

QString ContainerFilterName() { return QStringLiteral("开机文件(*.DLL)"); }

void CheckEntrySize(const EntryHeader& entry, int index) {
  if (ImageSizeFits(entry.width, entry.height)) return;
  throw Error("Slot " + std::to_string(index + 1) + ": an image of " + std::to_string(entry.width) +
              " x " + std::to_string(entry.height) + " pixels cannot be held (at most " +
              std::to_string(kMaxImagePixels) + " pixels)");
}

}  // namespace

FileDialogRequest UnpackDialogRequest() {
  return {ContainerFilterName(), QStringLiteral("StartUpRes.dll"), QStringLiteral("StartUpRes.dll"),
          DialogOption::PathMustExist | DialogOption::FileMustExist};
}

void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image) {
  CheckEntrySize(entry, index);
  // Every pixel is set once: by its word, or white when the words end first
  // (or the file does, or reading fails), never whitened and then overwritten.
  image.ResizeForOverwrite(entry.width, entry.height);
  const int width = entry.width, height = entry.height;
  std::uint16_t words[kWordChunk];
  int x = 0, y = 0;  // where word k lands: column k mod width, row k div width
  try {
    while (const std::size_t count = reader.ReadWords(words, kWordChunk)) {
      // The device's own reader divides by the width for every word.
      if (width == 0) throw Error(texts::kDivisionByZero);
      for (std::size_t i = 0; i < count && y < height;) {
        std::uint32_t* row = image.ScanLine(y);
        const std::size_t run = std::min<std::size_t>(count - i, std::size_t(width - x));
        PixelsFromWords(words + i, run, row + x);
        i += run;
        x += int(run);
        if (x == width) x = 0, ++y;
      }
      // Words past the last row fall outside the picture; the reader still
      // consumes them so the next entry starts where dataSize says.
    }
  } catch (...) {
    image.WhitenFrom(x, y);
    throw;
  }
  image.WhitenFrom(x, y);
}

void UnpackCommand(SlotSet& slotSet) {
  if (slotSet.busy()) return;
  WindowServices& window = slotSet.window();
  const QString path = window.AskOpenFileName(UnpackDialogRequest());
  if (path.isEmpty() || !FileExists(ToPath(path))) return;

  InputFile file(ToPath(path));
  CommandScope running(slotSet);
  BusyCursor cursor(window);
  BufferedReader in(file);
  ContainerReader reader(in);
  reader.ReadFileHeader();
  const QString directory = window.ProgramDirectory();
  for (int i = 0; i < kSlotCount; ++i) {
    QString& slotFile = slotSet.SlotFiles[i];
    slotFile = directory + QString::number(i + 1) + QStringLiteral(".bmp");
    window.ProcessPendingEvents();
    const std::optional<EntryHeader> entry = reader.NextEntry();
    if (!entry) break;
    if (entry->HasImage()) {
      ReadEntryImage(reader, *entry, i, slotSet.image());
      slotSet.image().SaveToFile(slotFile);
    } else {
      if (FileExists(ToPath(slotFile))) (void)DeleteFileAt(ToPath(slotFile));
      slotFile.clear();
    }
    slotSet.ShowSlot(i);
  }
  window.ShowMessage(QString::fromUtf16(kUnpackDoneText));
}

}  // namespace bootpane
