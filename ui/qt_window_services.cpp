#include "ui/qt_window_services.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <filesystem>
#include <system_error>

#include "core/error.h"
#include "qt/paths.h"
#include "system/linux/file_io.h"

namespace bootpane {

QtWindowServices::QtWindowServices(QWidget* window, QWidget* imageView, const std::array<QLabel*, kSlotCount>& labels)
    : window_(window), imageView_(imageView), labels_(labels) {}

void QtWindowServices::SetSlotLabel(int index, const QString& text) {
  if (index < 0 || index >= kSlotCount || !labels_[index]) return;
  labels_[index]->setText(text);
  labels_[index]->adjustSize();  // labels size to their texts
}

void QtWindowServices::SetCaption(const QString& text) {
  if (window_) window_->setWindowTitle(text);
}

QString QtFilter(const FileDialogRequest& request) {
  return request.filterName + QStringLiteral(" (") + request.filterPattern + u')';
}

void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  // Qt's own dialog, not the desktop's: the options below, the exact filter
  // and the refusals behave the same on every desktop.
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(mode);
  dialog.setNameFilter(QtFilter(request));
  // The list shows the description alone ("开机文件(*.DLL)"), as the
  // description already names the pattern.
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  if (!request.initialName.isEmpty()) dialog.selectFile(request.initialName);
  const DialogOptions options = request.options;
  const bool mustExist = mode == QFileDialog::AcceptOpen && options.testFlag(DialogOption::FileMustExist);
  dialog.setFileMode(mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite,
                   mode == QFileDialog::AcceptOpen || !options.testFlag(DialogOption::OverwritePrompt));
  const bool sizable = options.testFlag(DialogOption::EnableSizing);
  dialog.setSizeGripEnabled(sizable);
  if (sizable) {
    dialog.setMinimumSize(0, 0);
    dialog.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
  } else {
    dialog.setFixedSize(dialog.sizeHint());
  }
}

QString FileDialogRefusal(const QString& chosen, DialogOptions options) {
  const QFileInfo info(chosen);
  if (options.testFlag(DialogOption::PathMustExist) && !info.absoluteDir().exists()) {
    return QObject::tr("%1\n路径不存在。\n请检查路径后重试。").arg(info.absolutePath());
  }
  const bool readOnly = info.exists() && (!info.isWritable() || !(info.permissions() & QFileDevice::WriteOwner));
  if (options.testFlag(DialogOption::NoReadOnlyReturn) && readOnly) {
    return QObject::tr("%1\n此文件为只读文件。\n请换一个文件名重试。").arg(info.fileName());
  }
  return {};
}

namespace {

// Refuses, the way the system's dialog does, what the options forbid before
// Qt's own checks (file must exist, overwrite prompt) run.
class FileDialog : public QFileDialog {
 public:
  FileDialog(QWidget* parent, DialogOptions options) : QFileDialog(parent), options_(options) {}

  void accept() override {
    const QStringList files = selectedFiles();
    const QString refusal = files.isEmpty() ? QString() : FileDialogRefusal(files.constFirst(), options_);
    if (!refusal.isEmpty()) {
      QMessageBox::warning(this, windowTitle(), refusal);
      return;
    }
    QFileDialog::accept();
  }

 private:
  DialogOptions options_;
};

QString RunFileDialog(QWidget* parent, const FileDialogRequest& request, QFileDialog::AcceptMode mode) {
  FileDialog dialog(parent, request.options);
  ConfigureFileDialog(dialog, request, mode);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().constFirst();
}

}  // namespace

QString QtWindowServices::AskOpenFileName(const FileDialogRequest& request) {
  return RunFileDialog(window_, request, QFileDialog::AcceptOpen);
}

QString QtWindowServices::AskSaveFileName(const FileDialogRequest& request) {
  return RunFileDialog(window_, request, QFileDialog::AcceptSave);
}

std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text) {
  return std::make_unique<QMessageBox>(QMessageBox::NoIcon, QCoreApplication::applicationName(), text, QMessageBox::Ok,
                                       parent);
}

std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& text) {
  return std::make_unique<QMessageBox>(QMessageBox::Critical, QCoreApplication::applicationName(), text,
                                       QMessageBox::Ok, parent);
}

void QtWindowServices::ShowMessage(const QString& text) { MakeMessageBox(window_, text)->exec(); }

void QtWindowServices::ShowError(const QString& text) { MakeErrorBox(window_, text)->exec(); }

void QtWindowServices::SetBusyCursor(bool busy) {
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

QString SlotFolder(const QString& programFolder, const QString& dataFolder,
                   const std::function<bool(const QString&)>& canWrite) {
  const auto withSeparator = [](const QString& folder) { return folder.endsWith(u'/') ? folder : folder + u'/'; };
  // Without a data folder (no home to put it in), the program's folder and
  // the unpack's error naming it, rather than a path from the file system's root.
  if (dataFolder.isEmpty() || canWrite(programFolder)) return withSeparator(programFolder);
  // By the name's own bytes (ToPath), which QDir would turn into others for
  // a name that is no UTF-8. A folder that cannot be made is said with the
  // system's reason ("Permission denied"), which the write of 1.bmp into a
  // folder that is not there would hide behind "No such file or directory".
  std::error_code error;
  std::filesystem::create_directories(ToPath(dataFolder), error);
  if (error) {
    throw NamedFileError(
        {FileFailure::kCannotCreateFolder, QuotedFullPath(dataFolder).toStdString(), SystemReason(error.value())},
        IoCodeForErrno(error.value()), error.value());
  }
  return withSeparator(dataFolder);
}

QString DataFolder(const QByteArray& xdgDataHome, const QByteArray& home, const QString& applicationName) {
  // The XDG base directory rules: a relative XDG_DATA_HOME is invalid and
  // ignored, as is an empty one, and ~/.local/share stands in for it.
  QString base;
  if (xdgDataHome.startsWith('/')) {
    base = FileNameFromBytes(xdgDataHome);
  } else if (!home.isEmpty()) {
    base = FileNameFromBytes(home) + QStringLiteral("/.local/share");
  } else {
    return {};
  }
  return base + u'/' + applicationName;
}

bool IsInstalledCopy(const QString& programFolder) {
  return QFileInfo::exists(programFolder + QStringLiteral("/../share/applications/bootpane.desktop"));
}

QString QtWindowServices::MakeSlotFolder() {
  const auto canWrite = [](const QString& folder) {
    return QFileInfo(folder).isWritable() && !IsInstalledCopy(folder);
  };
  // Not QStandardPaths: it decodes the variable as text, so a folder whose
  // name is no UTF-8 became another, and it took a relative one as given.
  return SlotFolder(QCoreApplication::applicationDirPath(),
                    DataFolder(qgetenv("XDG_DATA_HOME"), qgetenv("HOME"), QCoreApplication::applicationName()),
                    canWrite);
}

}  // namespace bootpane
