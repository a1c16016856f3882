#include "core/container/container_writer.h"
#include "core/container/entry_pixels.h"
#include "qt/paths.h"
#include "slots/commands.h"

namespace bootpane {

QString PackInitialName(const QString& firstSlotFile) { return DirectoryPart(firstSlotFile) + ContainerFileName(); }

FileDialogRequest PackDialogRequest(const QString& firstSlotFile) {
  return {ContainerFilterName(), ContainerFileName(), PackInitialName(firstSlotFile),
          DialogOption::OverwritePrompt | DialogOption::HideReadOnly | DialogOption::PathMustExist |
              DialogOption::NoReadOnlyReturn};
}

CommandReport PackCommand(SlotSet& slotSet) {
  return RunCommand(slotSet, [&slotSet](CommandReport& report) {
    WindowServices& window = slotSet.window();
    const QString path = window.AskSaveFileName(PackDialogRequest(slotSet.SlotFiles[0]));
    if (path.isEmpty()) return;

    report.MoveTo(-1, path);
    const std::unique_ptr<ReplacementFile> file = slotSet.files().CreateReplacement(ToPath(path));
    CommandScope running(slotSet);
    BusyCursor cursor(window);
    report.output = path;
    BufferedWriter out(*file);
    ContainerWriter writer(out);
    writer.WriteFileHeader();
    WorkingImage& image = slotSet.image();
    // Each slot's file is read while the slot before it is written; the
    // read goes into the memory of the picture shown before that one.
    SlotFileReadAhead ahead(slotSet.files().AllowsConcurrentFiles());
    const auto readAhead = [&](int i) {
      if (i >= kSlotCount) return;
      const QString& file = slotSet.SlotFiles[i];
      if (file.isEmpty() || !slotSet.files().Exists(ToPath(file))) return;
      ahead.Begin(file, slotSet.files(), image.TakeSpare(), image.memory());
    };
    readAhead(0);
    for (int i = 0; i < kSlotCount; ++i) {
      report.MoveTo(i, slotSet.SlotFiles[i]);
      const bool loaded = slotSet.ShowSlot(i, ahead);
      readAhead(i + 1);
      report.perSlot[i] = {loaded ? SlotResult::kPacked : SlotResult::kEmpty, slotSet.SlotFiles[i],
                           loaded ? std::optional(QSize(image.Width(), image.Height())) : std::nullopt};
      window.ProcessPendingEvents();
      report.MoveTo(-1, path);  // what fails now is the container, not the slot's file
      writer.WriteEntryHeader(loaded ? PresentEntry(i, image.Width(), image.Height()) : AbsentEntry(i));
      if (loaded) WritePictureWords(writer, image.picture().view());
    }
    report.MoveTo(-1, path);
    writer.Finish();
    file->Commit();
    report.completion = QString::fromUtf16(kPackDoneText);
    window.ShowMessage(report.completion);
  });
}

}  // namespace bootpane
