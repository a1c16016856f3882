// WindowServices for a terminal: the file dialogs are answered by the command
// line, each slot label becomes a line on stdout, and there is no cursor and
// nothing to repaint.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <ostream>

#include "container/startupres.h"
#include "platform/window_services.h"

namespace bootpane::cli {

class ConsoleWindow : public WindowServices {
 public:
  // `answer` answers every file dialog; `programDirectory` stands where the
  // window's own folder would, with a trailing separator added if missing.
  ConsoleWindow(QString answer, const QString& programDirectory, std::ostream& out);

  // "slot 3: boot.bmp -> W:800 x H:480", written at once.
  void SetSlotLabel(int index, const QString& text) override;
  // The slot lines name each file already.
  void SetCaption(const QString&) override {}
  QString AskOpenFileName(const FileDialogRequest&) override { return answer_; }
  QString AskSaveFileName(const FileDialogRequest&) override { return answer_; }
  // Kept for PrintMessages(): a command shows its message as its last step,
  // and the caller may still have slot lines to give before it.
  void ShowMessage(const QString& text) override { messages_ << text; }
  void SetBusyCursor(bool) override {}
  void ProcessPendingEvents() override {}
  QString ProgramDirectory() const override { return programDirectory_; }

  bool Labelled(int index) const { return labelled_.at(std::size_t(index)); }
  // A line for a slot the command left without a label.
  void ReportSlot(int index, const QString& text);
  void PrintMessages();

 private:
  QString answer_;
  QString programDirectory_;
  std::ostream& out_;
  std::array<bool, kSlotCount> labelled_{};
  QStringList messages_;
};

}  // namespace bootpane::cli
