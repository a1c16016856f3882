#include "cli/console_window.h"

namespace bootpane::cli {

ConsoleWindow::ConsoleWindow(QString answer, const QString& programDirectory, std::ostream& out)
    : answer_(std::move(answer)),
      programDirectory_(programDirectory.endsWith(u'/') ? programDirectory : programDirectory + u'/'),
      out_(out) {}

void ConsoleWindow::SetSlotLabel(int index, const QString& text) {
  labelled_.at(std::size_t(index)) = true;
  ReportSlot(index, text);
}

void ConsoleWindow::ReportSlot(int index, const QString& text) {
  out_ << "slot " << index + 1 << ": " << text.toStdString() << '\n';
}

void ConsoleWindow::PrintMessages() {
  for (const QString& message : messages_) out_ << message.toStdString() << '\n';
  messages_.clear();
}

}  // namespace bootpane::cli
