#include "cli/sheet_command.h"

#include <memory>

#include "cli/language.h"
#include "cli/output.h"
#include "cli/picture_file.h"
#include "cli/terminal.h"
#include "convert/convert.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/sheets/container_sheet.h"
#include "core/sheets/test_card.h"
#include "qt/paths.h"
#include "core/commands/working_image.h"
#include "system/posix/file_io.h"
#include "system/posix/picture_memory.h"

namespace bootpane::cli {

namespace {

// "wrote sheet.png, 944 x 480".
void PrintWritten(const Invocation& invocation, int width, int height, std::ostream& lines) {
  if (invocation.quiet) return;
  PrintLine(lines, Cli::tr("wrote %1, %2 x %3").arg(StreamOrPath(invocation.output, true)).arg(width).arg(height));
}

// The convert library's refusal of a value ("size \"80x\": ...") is a usage error.
template <typename Parse>
auto ParseValue(Parse parse, const QString& text) {
  try {
    return parse(text);
  } catch (const Error& e) {
    throw UsageError(ErrorLine(e), Command::Testcard);
  }
}

int SlotNumberOf(const QString& text) {
  bool ok = false;
  const int number = text.toInt(&ok);
  if (!ok || number < 1 || number > kSlotCount) {
    throw UsageError(Cli::tr("slot \"%1\": slots are numbered 1 to 8").arg(text), Command::Testcard);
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
    throw Failure(Cli::tr("%1: %2").arg(Name(invocation.file), ErrorLine(e)));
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
    card.SaveToFile(ToPath(invocation.output), files);
  } catch (const IoError& e) {
    FailAbout(invocation.output, e);
  }
  PrintWritten(invocation, card.Width(), card.Height(), lines);
  return 0;
}

}  // namespace bootpane::cli
