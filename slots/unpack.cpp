#include <optional>

#include "core/commands/unpack.h"
#include "qt/paths.h"
#include "slots/commands.h"

namespace bootpane {

FileDialogRequest UnpackDialogRequest() {
  return {ContainerFilterName(), ContainerFileName(), ContainerFileName(),
          DialogOption::PathMustExist | DialogOption::FileMustExist};
}

namespace {

// The slots as the window shows them while the unpack passes them: each is
// pointed at its file and shown once the file is written or removed.
class WindowUnpackProgress final : public UnpackProgress {
 public:
  explicit WindowUnpackProgress(SlotSet& slotSet) : slotSet_(slotSet) {}

  void Started() override { cursor_.emplace(slotSet_.window()); }
  void Reaching(int index, const std::filesystem::path& slotFile) override {
    slotSet_.SlotFiles[std::size_t(index)] = FromPath(slotFile);
    slotSet_.window().ProcessPendingEvents();
  }
  void Reached(int index, const SlotReport& slot) override {
    if (slot.result == SlotResult::kRemoved) slotSet_.SlotFiles[std::size_t(index)].clear();
    slotSet_.ShowSlot(index);
  }

 private:
  SlotSet& slotSet_;
  std::optional<BusyCursor> cursor_;  // set once the file is open, however the command ends
};

}  // namespace

CommandReport UnpackCommand(SlotSet& slotSet) {
  if (slotSet.busy()) return {};
  WindowServices& window = slotSet.window();
  FileSystem& files = slotSet.files();
  const QString path = window.AskOpenFileName(UnpackDialogRequest());
  if (path.isEmpty() || !files.Exists(ToPath(path))) return {};

  const CommandScope running(slotSet);
  WindowUnpackProgress progress(slotSet);
  const UnpackRequest request{ToPath(path), [&window] { return ToPath(window.MakeSlotFolder()); }};
  CommandReport report = Unpack(request, slotSet.tools(), progress);
  window.ShowMessage(QString::fromUtf16(kUnpackDoneText));
  return report;
}

}  // namespace bootpane
