#include <algorithm>

#include "core/container/entry_pixels.h"
#include "core/container/file_kind.h"
#include "core/error.h"
#include "qt/paths.h"
#include "slots/commands.h"

namespace bootpane {

namespace {

// A file that is plainly something else (a real Windows library, a picture,
// an archive) is told for what it is before anything is read from it:
// "StartUpRes.dll: not a picture container: it is a Windows program file".
void RefuseForeignFile(BufferedReader& in, const QString& path) {
  const std::span<const std::uint8_t> start = in.Peek();
  const std::optional<std::string> kind = ForeignFileKind(start.first(std::min(start.size(), kFileKindBytes)));
  if (!kind) return;
  throw NamedFileError(FileNamePart(path).toStdString() + ": " + ForeignFileRefusal(*kind), 0, 0);
}

}  // namespace

FileDialogRequest UnpackDialogRequest() {
  return {ContainerFilterName(), ContainerFileName(), ContainerFileName(),
          DialogOption::PathMustExist | DialogOption::FileMustExist};
}

void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image) {
  CheckImageSize(entry.width, entry.height, index);
  image.ResizeForOverwrite(entry.width, entry.height);
  ReadEntryPixels(reader, entry, image.view());
}

namespace {

// The whole file walked by the reading rules before a slot file is touched;
// an error names the slot it met it at.
void CheckWholeFile(RandomAccessFile& file, const QString& path, CommandReport& report) {
  SequentialReader from(file);
  BufferedReader in(from);
  RefuseForeignFile(in, path);
  int slot = -1;
  try {
    CheckContainer(in, slot);
  } catch (...) {
    report.MoveTo(slot, path);
    throw;
  }
}

enum class Failing {
  kChangesNothing,    // the file is checked whole first
  kKeepsWhatItWrote,  // salvage: the slots before the error are written
};

CommandReport Unpack(SlotSet& slotSet, Failing failing) {
  return RunCommand(slotSet, [&slotSet, failing](CommandReport& report) {
    WindowServices& window = slotSet.window();
    FileSystem& files = slotSet.files();
    const QString path = window.AskOpenFileName(UnpackDialogRequest());
    if (path.isEmpty() || !files.Exists(ToPath(path))) return;

    report.MoveTo(-1, path);
    const std::unique_ptr<RandomAccessFile> file = files.OpenForRandomAccess(ToPath(path));
    CommandScope running(slotSet);
    BusyCursor cursor(window);
    if (failing == Failing::kChangesNothing) CheckWholeFile(*file, path, report);
    report.MoveTo(-1, path);
    SequentialReader from(*file);
    BufferedReader in(from);
    RefuseForeignFile(in, path);
    ContainerReader reader(in);
    const QString directory = window.MakeSlotFolder();
    report.output = directory;
    DeferredFolderFlushes flushes(files);
    reader.ReadFileHeader();
    for (int i = 0; i < kSlotCount; ++i) {
      QString& slotFile = slotSet.SlotFiles[i];
      const QString written = directory + SlotFileName(i);
      slotFile = written;
      window.ProcessPendingEvents();
      report.MoveTo(i, path);
      const std::optional<EntryHeader> entry = reader.NextEntry();
      if (!entry) break;
      if (entry->HasImage()) {
        ReadEntryImage(reader, *entry, i, slotSet.image());
        report.MoveTo(i, slotFile);
        slotSet.image().SaveToFile(slotFile, files);
      } else {
        if (files.Exists(ToPath(slotFile))) (void)files.Delete(ToPath(slotFile));
        slotFile.clear();
      }
      report.MoveTo(i, written);
      const bool shown = slotSet.ShowSlot(i);
      const WorkingImage& image = slotSet.image();
      report.perSlot[i] = {entry->HasImage() ? SlotResult::kWritten : SlotResult::kRemoved, written,
                           shown ? std::optional(QSize(image.Width(), image.Height())) : std::nullopt};
    }
    flushes.Finish();
    report.completion = QString::fromUtf16(kUnpackDoneText);
    window.ShowMessage(report.completion);
  });
}

}  // namespace

CommandReport UnpackCommand(SlotSet& slotSet) { return Unpack(slotSet, Failing::kChangesNothing); }

CommandReport SalvageCommand(SlotSet& slotSet) { return Unpack(slotSet, Failing::kKeepsWhatItWrote); }

}  // namespace bootpane
