// WindowServices over Qt widgets: the real dialogs, message box and cursor.
#pragma once

#include <QPointer>
#include <array>

#include "container/startupres.h"
#include "platform/window_services.h"

class QLabel;
class QWidget;

namespace bootpane {

class QtWindowServices : public WindowServices {
 public:
  // `labels` is read at each call, so it may be filled after construction.
  QtWindowServices(QWidget* window, QWidget* imageView,
                   const std::array<QLabel*, kSlotCount>& labels);

  void SetSlotLabel(int index, const QString& text) override;
  void SetCaption(const QString& text) override;
  QString AskOpenFileName(const FileDialogRequest& request) override;
  QString AskSaveFileName(const FileDialogRequest& request) override;
  void ShowMessage(const QString& text) override;
  void SetBusyCursor(bool busy) override;
  void ProcessPendingEvents() override;
  QString ProgramDirectory() const override;

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> imageView_;
  const std::array<QLabel*, kSlotCount>& labels_;
};

// "BMP文件(*.bmp)" and "*.bmp" in the form Qt's dialogs take.
QString QtFilter(const FileDialogRequest& request);

}  // namespace bootpane
