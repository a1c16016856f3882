// WindowServices for a terminal: the file dialogs are answered by the command
// line, and there is no label, caption, box, cursor or anything to repaint:
// bootpane-cli prints what a command did from the command's report.
#pragma once

#include <QString>

#include "slots/window_services.h"

namespace bootpane::cli {

class ConsoleWindow : public WindowServices {
 public:
  // `answer` answers every file dialog; `programDirectory` stands where the
  // window's own folder would, with a trailing separator added if missing.
  ConsoleWindow(QString answer, const QString& programDirectory);

  void SetSlotLabel(int, const QString&) override {}
  void SetCaption(const QString&) override {}
  QString AskOpenFileName(const FileDialogRequest&) override { return answer_; }
  QString AskSaveFileName(const FileDialogRequest&) override { return answer_; }
  void ShowMessage(const QString&) override {}
  void SetBusyCursor(bool) override {}
  void ProcessPendingEvents() override {}
  QString MakeSlotFolder() override { return programDirectory_; }

 private:
  QString answer_;
  QString programDirectory_;
};

}  // namespace bootpane::cli
