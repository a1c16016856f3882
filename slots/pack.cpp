#include "core/bmp/bmp_reader.h"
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

namespace {

// The first two reads of a pack in a fresh working image both take fresh
// memory, and on a virtual machine a fresh page can cost milliseconds. The
// second slot file's picture is made while the first one is read, so the two
// costs overlap: 1.4 ms less a pack of 800 x 480 on average (the two reads
// took 2.0 and 2.2 ms, a read into memory it had 0.5). A picture of more
// than 6 MiB, mapped in 8 MiB or more, is faulted in by helper threads of its
// own (system/posix/picture_memory.cpp); made early, the second one's helpers
// only took the processors of the first one's, and the packs of 2048 x 2048
// came out no faster, so it is left to its read.
constexpr std::int64_t kMostPreparedPixels = (std::int64_t{6} << 20) / 4;

void PrepareSecondRead(SlotSet& slotSet) {
  for (int i = 1; i < kSlotCount; ++i) {
    if (!slotSet.HasFile(i)) continue;
    try {
      const std::unique_ptr<RandomAccessFile> opened = OpenToLoad(slotSet.SlotFiles[i], slotSet.files());
      const std::optional<Size> size = ReadBmpSize(*opened);
      if (size && std::int64_t{size->width} * size->height <= kMostPreparedPixels) {
        slotSet.image().PrepareSpare(size->width, size->height);
      }
    } catch (const Error&) {  // told when the slot is read
    }
    return;
  }
}

}  // namespace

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
      if (i >= kSlotCount || !slotSet.HasFile(i)) return;
      ahead.Begin(slotSet.SlotFiles[i], slotSet.files(), image.TakeSpare(), image.memory());
    };
    readAhead(0);
    PrepareSecondRead(slotSet);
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
