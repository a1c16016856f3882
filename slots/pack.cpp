#include <optional>

#include "core/commands/pack.h"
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

// Each slot shown as the pack reads it: the picture with its label and
// caption, or the label of a slot without a file.
class WindowPackProgress final : public PackProgress {
 public:
  explicit WindowPackProgress(SlotSet& slotSet) : slotSet_(slotSet) {}

  void Started() override { cursor_.emplace(slotSet_.window()); }
  void Loaded(int index, const SlotReport& slot) override {
    WindowServices& window = slotSet_.window();
    if (slot.picture) {
      window.ProcessPendingEvents();  // the view shows the new picture now
      slotSet_.ShowLoaded(index);
    } else {
      window.SetSlotLabel(index, MissingSlotLabel(index));
    }
    window.ProcessPendingEvents();
  }

 private:
  SlotSet& slotSet_;
  std::optional<BusyCursor> cursor_;  // set once the output is created, however the command ends
};

}  // namespace

CommandReport PackCommand(SlotSet& slotSet) {
  if (slotSet.busy()) return {};
  WindowServices& window = slotSet.window();
  const QString path = window.AskSaveFileName(PackDialogRequest(slotSet.SlotFiles[0]));
  if (path.isEmpty()) return {};

  const CommandScope running(slotSet);
  PackRequest request{ToPath(path), {}};
  for (int i = 0; i < kSlotCount; ++i) {
    const QString& file = slotSet.SlotFiles[std::size_t(i)];
    if (!file.isEmpty()) request.slotFiles[std::size_t(i)] = ToPath(file);
  }
  WindowPackProgress progress(slotSet);
  CommandReport report = Pack(request, slotSet.tools(), progress);
  window.ShowMessage(QString::fromUtf16(kPackDoneText));
  return report;
}

}  // namespace bootpane
