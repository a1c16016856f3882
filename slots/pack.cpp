#include "container/container_writer.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "platform/pixel_rows.h"
#include "slots/commands.h"

namespace bootpane {

namespace {

// Every pixel, converted row by row straight into the output buffer.
void WriteImageWords(ContainerWriter& writer, const WorkingImage& image) {
  for (int y = 0; y < image.Height(); ++y) {
    const std::uint32_t* row = image.ScanLine(y);
    writer.WriteWordsWith(std::size_t(image.Width()), [row](std::size_t first, std::size_t n, std::uint8_t* dst) {
      WordBytesFromPixels(row + first, n, dst);
    });
  }
}

}  // namespace

QString PackInitialName(const QString& firstSlotFile) {
  return DirectoryPart(firstSlotFile) + QStringLiteral("StartUpRes.dll");
}

FileDialogRequest PackDialogRequest(const QString& firstSlotFile) {
  return {QStringLiteral("开机文件(*.DLL)"), QStringLiteral("StartUpRes.dll"), PackInitialName(firstSlotFile),
          DialogOption::OverwritePrompt | DialogOption::HideReadOnly | DialogOption::PathMustExist |
              DialogOption::NoReadOnlyReturn};
}

void PackCommand(SlotSet& slotSet) {
  if (slotSet.busy()) return;
  WindowServices& window = slotSet.window();
  const QString path = window.AskSaveFileName(PackDialogRequest(slotSet.SlotFiles[0]));
  if (path.isEmpty()) return;

  AtomicOutputFile file(ToPath(path));
  CommandScope running(slotSet);
  BusyCursor cursor(window);
  BufferedWriter out(file);
  ContainerWriter writer(out);
  writer.WriteFileHeader();
  WorkingImage& image = slotSet.image();
  for (int i = 0; i < kSlotCount; ++i) {
    const bool loaded = slotSet.ShowSlot(i);
    window.ProcessPendingEvents();
    writer.WriteEntryHeader(loaded ? PresentEntry(i, image.Width(), image.Height()) : AbsentEntry(i));
    if (loaded) WriteImageWords(writer, image);
  }
  writer.Finish();
  file.Commit();
  window.ShowMessage(QString::fromUtf16(kPackDoneText));
}

}  // namespace bootpane
