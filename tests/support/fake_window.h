// A scripted window for command tests: dialogs answer from a queue, and every
// text the command gives the window is recorded. A test can strike while a
// dialog is open (delete the file the user is about to pick, say).
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <functional>
#include <vector>

#include "core/container/startupres.h"
#include "slots/window_services.h"

namespace bootpane::testing {

class FakeWindow : public WindowServices {
 public:
  explicit FakeWindow(QString programDirectory) : programDirectory_(std::move(programDirectory)) {
    for (int i = 0; i < kSlotCount; ++i) labels[i] = QString::number(i + 1);
  }

  void SetSlotLabel(int index, const QString& text) override {
    labels.at(std::size_t(index)) = text;
    labelLog.push_back(QString::number(index) + u'=' + text);
  }
  void SetCaption(const QString& text) override { caption = text; }
  QString AskOpenFileName(const FileDialogRequest& request) override { return Answer(request); }
  QString AskSaveFileName(const FileDialogRequest& request) override { return Answer(request); }
  void ShowMessage(const QString& text) override {
    messages.push_back(text);
    cursorBusyAtMessage.push_back(busyDepth > 0);
  }
  void SetBusyCursor(bool busy) override {
    busyDepth += busy ? 1 : -1;
    ++cursorChanges;
  }
  void ProcessPendingEvents() override {
    ++pumps;
    if (onPump) onPump();
  }
  QString MakeSlotFolder() override { return programDirectory_; }

  std::deque<QString> dialogAnswers;  // an empty string is a cancel
  std::vector<FileDialogRequest> dialogs;
  std::array<QString, kSlotCount> labels;
  QStringList labelLog;
  QString caption;
  QStringList messages;
  std::vector<bool> cursorBusyAtMessage;
  int busyDepth = 0;
  int cursorChanges = 0;
  int pumps = 0;
  std::function<void()> onPump;
  std::function<void()> whileDialogOpen;

 private:
  QString Answer(const FileDialogRequest& request) {
    dialogs.push_back(request);
    if (whileDialogOpen) whileDialogOpen();
    if (dialogAnswers.empty()) return {};
    QString answer = dialogAnswers.front();
    dialogAnswers.pop_front();
    return answer;
  }

  QString programDirectory_;
};

}  // namespace bootpane::testing
