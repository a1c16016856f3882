#include "cli/sheet_command.h"

#include <memory>

#include "cli/picture_file.h"
#include "convert/convert.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/sheets/container_sheet.h"
#include "core/sheets/test_card.h"
#include "qt/paths.h"
#include "slots/working_image.h"
#include "system/posix/file_io.h"
#include "system/posix/picture_memory.h"

namespace bootpane::cli {

namespace {

[[noreturn]] void FailAbout(const QString& path, const IoError& e) {
  QString line = path + QStringLiteral(": ") + QString::fromStdString(e.what());
  if (e.systemError() != 0) line += QStringLiteral(" (%1)").arg(QString::fromStdString(SystemReason(e.systemError())));
  throw Error(line.toStdString());
}

// "sheet.png -> W:944 x H:480", as convert names what it wrote.
void PrintWritten(const Invocation& invocation, int width, int height, std::ostream& lines) {
  if (invocation.quiet) return;
  lines << QStringLiteral("%1 -> W:%2 x H:%3").arg(invocation.output).arg(width).arg(height).toStdString() << '\n';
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

int SlotNumberOf(const QString& text) {
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < 1 || number > kSlotCount) {
    throw UsageError(QStringLiteral("slot \"%1\": slots are numbered 1 to 8").arg(text).toStdString());
  }
  return number;
}

}  // namespace

int RunSheet(const Invocation& invocation, FileSystem& files, std::ostream& lines) {
  SheetContents contents;
  try {
    const std::unique_ptr<ByteSource> file = files.OpenForReading(ToPath(invocation.file));
    BufferedReader in(*file);
    contents = ReadSheetContents(in, SystemPictureMemory());
  } catch (const IoError& e) {
    FailAbout(invocation.file, e);
  } catch (const Error& e) {
    throw Error((invocation.file + QStringLiteral(": ")).toStdString() + e.what());
  }
  const Picture sheet = DrawSheet(contents, SystemPictureMemory());
  WritePictureFile(sheet, invocation.output, files);
  PrintWritten(invocation, sheet.width(), sheet.height(), lines);
  return 0;
}

int RunTestcard(const Invocation& invocation, FileSystem& files, std::ostream& lines) {
  QSize size;
  int slotNumber = invocation.slot.isNull() ? 1 : SlotNumberOf(invocation.slot);
  if (invocation.like.isNull()) {
    size = ParseValue(ParseSize, invocation.size);
  } else {
    const EntryReference entry = ParseValue(ParseLike, invocation.like);
    size = SizeOfEntry(entry.container, entry.slotNumber, files);
    slotNumber = entry.slotNumber;
  }
  // The working image and its writer: the very BMP convert makes.
  WorkingImage card(SystemPictureMemory());
  card.ResizeForOverwrite(size.width(), size.height());
  DrawTestCard(card.view(), slotNumber);
  try {
    card.SaveToFile(invocation.output, files);
  } catch (const IoError& e) {
    FailAbout(invocation.output, e);
  }
  PrintWritten(invocation, card.Width(), card.Height(), lines);
  return 0;
}

}  // namespace bootpane::cli
