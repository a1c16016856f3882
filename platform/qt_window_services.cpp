/*
 * Carries out the commands' window requests on Qt widgets: slot label texts, the caption, file
 * dialogs, a plain message box, the wait cursor and a repaint that runs pending events. The window
 * and image view are held through QPointer, so a widget that is gone becomes null and is skipped.
 * Both file prompts share one modal dialog loop, which turns the request's options into Qt
 * settings and asks again until a choice passes the checks or the user cancels.
 */
#include "platform/qt_window_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>

namespace bootpane {

QtWindowServices::QtWindowServices(QWidget* window, QWidget* imageView,
                                   const std::array<QLabel*, kSlotCount>& labels)
    : window_(window), imageView_(imageView), labels_(labels) {}

void QtWindowServices::SetSlotLabel(int index, const QString& text) {
  // An index out of range, or a slot whose label is not set yet, is ignored rather than treated as
  // an error.
  if (index < 0 || index >= kSlotCount || !labels_[index]) return;
  labels_[index]->setText(text);
  labels_[index]->adjustSize();  // labels size to their texts
}

void QtWindowServices::SetCaption(const QString& text) {
  if (window_) window_->setWindowTitle(text);
}

// Builds Qt's "name (pattern)" form: a pattern of *.bmp becomes the name followed by " (*.bmp)".
QString QtFilter(const FileDialogRequest& request) {
  return request.filterName + QStringLiteral(" (") + request.filterPattern + u')';
}

namespace {

// The dialog options the commands name, in Qt's terms. Qt has no read-only
// check box to hide, and a non-native dialog is used so that sizing and the
// exact filter behave the same on every desktop.
QString RunFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  QFileDialog dialog(parent);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(mode);
  dialog.setNameFilter(QtFilter(request));
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
  const DialogOptions options = request.options;
  if (mode == QFileDialog::AcceptOpen) {
    dialog.setFileMode(options.testFlag(DialogOption::FileMustExist) ? QFileDialog::ExistingFile
                                                                     : QFileDialog::AnyFile);
  } else {
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so this option is the inverse of
    // OverwritePrompt.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !options.testFlag(DialogOption::OverwritePrompt));
  }
  dialog.setSizeGripEnabled(options.testFlag(DialogOption::EnableSizing));
  for (;;) {
    // Cancel, or an accept with nothing selected, gives an empty string.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    const QString chosen = dialog.selectedFiles().constFirst();
    const QFileInfo info(chosen);
    // A refused choice shows a warning over the dialog, then loops to show the dialog again
    // instead of returning.
    if (options.testFlag(DialogOption::PathMustExist) && !info.absoluteDir().exists()) {
      QMessageBox::warning(&dialog, QCoreApplication::applicationName(), QObject::tr("文件夹不存在:\n%1").arg(info.absolutePath()));
      continue;
    }
    // Only an existing file that cannot be written is refused; a name that does not exist yet
    // passes.
    if (options.testFlag(DialogOption::NoReadOnlyReturn) && info.exists() && !info.isWritable()) {
      QMessageBox::warning(&dialog, QCoreApplication::applicationName(), QObject::tr("文件是只读的:\n%1").arg(chosen));
      continue;
    }
    return chosen;
  }
}

}  // namespace

QString QtWindowServices::AskOpenFileName(const FileDialogRequest& request) {
  return RunFileDialog(window_, request, QFileDialog::AcceptOpen);
}

QString QtWindowServices::AskSaveFileName(const FileDialogRequest& request) {
  return RunFileDialog(window_, request, QFileDialog::AcceptSave);
}

void QtWindowServices::ShowMessage(const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok, window_);
  box.exec();
}

void QtWindowServices::SetBusyCursor(bool busy) {
  // Qt keeps override cursors on a stack, so each busy call must be matched by one non-busy call.
  if (busy) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
  } else {
    QApplication::restoreOverrideCursor();
  }
}

void QtWindowServices::ProcessPendingEvents() {
  if (imageView_) imageView_->update();
  // Repaints and timers run; clicks and keys wait, so no second command can
  // start while one is half done.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

QString QtWindowServices::ProgramDirectory() const {
  return QCoreApplication::applicationDirPath() + u'/';
}

}  // namespace bootpane
