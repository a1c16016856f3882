// WindowServices over Qt widgets: the real dialogs, message box and cursor.
//
// Every dialog and box goes through a virtual function, so a test can derive
// from this class and answer them from a script while the labels, caption,
// cursor and repaints stay the real ones.
#pragma once

#include <QFileDialog>
#include <QPointer>
#include <array>
#include <functional>
#include <memory>

#include "core/container/startupres.h"
#include "slots/window_services.h"

class QLabel;
class QMessageBox;
class QWidget;

namespace bootpane {

class QtWindowServices : public WindowServices {
 public:
  // `labels` is read at each call, so it may be filled after construction;
  // it must outlive this object.
  QtWindowServices(QWidget* window, QWidget* imageView, const std::array<QLabel*, kSlotCount>& labels);

  void SetSlotLabel(int index, const QString& text) override;
  void SetCaption(const QString& text) override;
  QString AskOpenFileName(const FileDialogRequest& request) override;
  QString AskSaveFileName(const FileDialogRequest& request) override;
  void ShowMessage(const QString& text) override;
  void SetBusyCursor(bool busy) override;
  void ProcessPendingEvents() override;
  QString MakeSlotFolder() override;

  // The application's error box; `text` is shown as given.
  virtual void ShowError(const QString& text);

 protected:
  QWidget* window() const { return window_; }

 private:
  QPointer<QWidget> window_;
  QPointer<QWidget> imageView_;
  const std::array<QLabel*, kSlotCount>& labels_;
};

// "BMP文件(*.bmp)" and "*.bmp" in the form Qt's dialogs take.
QString QtFilter(const FileDialogRequest& request);

// The commands' dialog options in Qt's terms:
//   FileMustExist     QFileDialog::ExistingFile (otherwise AnyFile)
//   OverwritePrompt   no QFileDialog::DontConfirmOverwrite (save dialogs)
//   EnableSizing      a size grip; without it the dialog has a fixed size
//   HideReadOnly      nothing: Qt's dialog has no read-only check box
//   PathMustExist,
//   NoReadOnlyReturn  checked by FileDialogRefusal when the user accepts
void ConfigureFileDialog(QFileDialog& dialog, const FileDialogRequest& request, QFileDialog::AcceptMode mode);

// Why the dialog must not return `chosen` under `options`, or an empty
// string when it may. A read-only file is one we cannot write or whose
// owner has no write permission, the nearest thing to a read-only file
// attribute, which these file systems lack.
QString FileDialogRefusal(const QString& chosen, DialogOptions options);

// The boxes themselves, built but not shown: the message box has no icon and
// one OK button, the error box the critical icon; both carry the
// application's name as their title.
std::unique_ptr<QMessageBox> MakeMessageBox(QWidget* parent, const QString& text);
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* parent, const QString& text);

// The folder the unpack writes 1.bmp ... 8.bmp into, with its trailing
// separator: the program's own folder when `canWrite` says the user may write
// there (a copy run from the folder it was unpacked into), otherwise
// `dataFolder`, the user's own, made if it does not exist yet. An installed
// copy lives in a folder only root may write. Throws NamedFileError
// "Cannot create folder "...". Permission denied" (the system's reason) when
// the data folder cannot be made.
QString SlotFolder(const QString& programFolder, const QString& dataFolder,
                   const std::function<bool(const QString&)>& canWrite);

// The user's data folder for the program: `applicationName` under
// XDG_DATA_HOME where that is an absolute path, else under ~/.local/share;
// empty without a home. The variables are taken as the bytes they are.
QString DataFolder(const QByteArray& xdgDataHome, const QByteArray& home, const QString& applicationName);

// True for a copy installed beside its desktop entry (bin/ next to
// share/applications/bootpane.desktop, whatever the prefix): its folder is the
// system's, not the user's, so not even root gets slot files in /usr/bin.
bool IsInstalledCopy(const QString& programFolder);

}  // namespace bootpane
