/*
 * Runs sheet and testcard. sheet reads the container's contents through the FileSystem, draws them
 * and writes the picture. testcard takes its size from --size or from a container entry named by
 * --like, draws the card and writes it as the device BMP or as a PNG. Both refuse an output that
 * is a file they read before writing, and print one "wrote" line afterwards unless quiet.
 */
#include "cli/sheet_command.h"

#include <memory>

#include "cli/language.h"
#include "cli/output.h"
#include "cli/picture_values.h"
#include "cli/terminal.h"
#include "cli/text.h"
#include "core/commands/working_image.h"
#include "core/error.h"
#include "core/files/byte_stream.h"
#include "core/sheets/container_sheet.h"
#include "core/sheets/test_card.h"
#include "system/linux/picture_memory.h"

namespace bootpane::cli {

namespace {

// "wrote sheet.png, 944 x 480".
void PrintWritten(const Invocation& invocation, int width, int height, std::ostream& lines) {
  if (invocation.quiet) return;
  PrintLine(lines, Tr("wrote %1, %2 x %3", {StreamOrPath(invocation.Output(), true), width, height}));
}

// A refusal of a value ("size \"80x\": ...") is a usage error.
template <typename Parse>
auto ParseValue(Parse parse, const std::string& text) {
  try {
    return parse(text);
  } catch (const Error& e) {
    // Used only by testcard, so every refusal is a usage error of testcard.
    throw UsageError(ErrorLine(e), Command::Testcard);
  }
}

int SlotNumberOf(const std::string& text) {
  const std::optional<int> number = NumberOf(text);
  if (!number || *number < 1 || *number > kSlotCount) {
    throw UsageError(Tr("slot \"%1\": slots are numbered 1 to 8", {text}), Command::Testcard);
  }
  return *number;
}

}  // namespace

int RunSheet(const Invocation& invocation, FileSystem& files, std::ostream& lines, const OtherFormat& otherFormat) {
  SheetContents contents;
  try {
    const std::unique_ptr<ByteSource> file = files.OpenForReading(invocation.file);
    BufferedReader in(*file);
    contents = ReadSheetContents(in, SystemPictureMemory());
  } catch (const IoError& e) {
    // I/O errors name the path with the system's reason; any other Error becomes a Failure that
    // names the file.
    FailAbout(invocation.file, e);
  } catch (const Error& e) {
    throw Failure(Tr("%1: %2", {Name(invocation.file), ErrorLine(e)}));
  }
  const Picture sheet = DrawSheet(contents, SystemPictureMemory());
  // This is checked after reading and drawing, but before anything is created at the output.
  RefuseOutputThatIsAnInput(invocation.Output(), {invocation.file});
  WritePictureFile(sheet, invocation.Output(), files, otherFormat, Command::Sheet);
  PrintWritten(invocation, sheet.width(), sheet.height(), lines);
  return 0;
}

int RunTestcard(const Invocation& invocation, FileSystem& files, std::ostream& lines) {
  // The suffix says the format, as for convert: the device's BMP, or the
  // same picture as a PNG to look at.
  const std::string& output = invocation.Output();
  // "-" gets the BMP; "card.jpg" or a name with no suffix is a usage error.
  const std::string suffix = output == kStandardStream ? "bmp" : PictureSuffix(output);
  if (suffix != "bmp" && suffix != "png") {
    throw UsageError(Tr("%1: the output must end in .bmp or .png", {Name(output)}), Command::Testcard);
  }
  Size size;
  int slotNumber = invocation.slot ? SlotNumberOf(*invocation.slot) : 1;
  if (!invocation.like) {
    size = ParseValue(ParseSize, *invocation.size);
  } else {
    const EntryReference entry = ParseValue(ParseLike, *invocation.like);
    // Only here is a file read, so only here can the output be one of the inputs. The entry's slot
    // replaces any --slot.
    size = SizeOfEntry(entry.container, entry.slotNumber, files);
    slotNumber = entry.slotNumber;
    RefuseOutputThatIsAnInput(invocation.Output(), {entry.container});
  }
  // The working image and its writer: the very BMP convert makes.
  WorkingImage card(SystemPictureMemory());
  card.ResizeForOverwrite(size.width, size.height);
  DrawTestCard(card.view(), slotNumber);
  if (suffix == "png") {
    // The suffix is png, so WritePictureFile never calls the empty OtherFormat.
    WritePictureFile(card.picture(), output, files, {}, Command::Testcard);
  } else {
    try {
      card.SaveToFile(output, files);
    } catch (const IoError& e) {
      FailAbout(output, e);
    }
  }
  PrintWritten(invocation, card.Width(), card.Height(), lines);
  return 0;
}

}  // namespace bootpane::cli
