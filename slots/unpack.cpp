#include "core/container/entry_pixels.h"
#include "core/error.h"
#include "qt/paths.h"
#include "slots/commands.h"

namespace bootpane {

FileDialogRequest UnpackDialogRequest() {
  return {ContainerFilterName(), ContainerFileName(), ContainerFileName(),
          DialogOption::PathMustExist | DialogOption::FileMustExist};
}

void ReadEntryImage(ContainerReader& reader, const EntryHeader& entry, int index, WorkingImage& image) {
  CheckImageSize(entry.width, entry.height, index);
  image.ResizeForOverwrite(entry.width, entry.height);
  ReadEntryPixels(reader, entry, image.view());
}

CommandReport UnpackCommand(SlotSet& slotSet) {
  return RunCommand(slotSet, [&slotSet](CommandReport& report) {
    WindowServices& window = slotSet.window();
    FileSystem& files = slotSet.files();
    const QString path = window.AskOpenFileName(UnpackDialogRequest());
    if (path.isEmpty() || !files.Exists(ToPath(path))) return;

    report.MoveTo(-1, path);
    const std::unique_ptr<ByteSource> file = files.OpenForReading(ToPath(path));
    CommandScope running(slotSet);
    BusyCursor cursor(window);
    BufferedReader in(*file);
    ContainerReader reader(in);
    const QString directory = window.MakeSlotFolder();
    report.output = directory;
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
    report.completion = QString::fromUtf16(kUnpackDoneText);
    window.ShowMessage(report.completion);
  });
}

}  // namespace bootpane
