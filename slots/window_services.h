// What a command asks of the window it runs in. The window implements it over
// Qt widgets; tests and the command-line tool pass their own.
#pragma once

#include <QFlags>
#include <QString>

namespace bootpane {

enum class DialogOption {
  PathMustExist = 0x01,
  FileMustExist = 0x02,
  OverwritePrompt = 0x04,
  HideReadOnly = 0x08,
  NoReadOnlyReturn = 0x10,
  EnableSizing = 0x20,
};
Q_DECLARE_FLAGS(DialogOptions, DialogOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(DialogOptions)

struct FileDialogRequest {
  QString filterName;     // "BMP文件(*.bmp)"
  QString filterPattern;  // "*.bmp"
  QString initialName;
  DialogOptions options;
};

class WindowServices {
 public:
  virtual ~WindowServices() = default;

  virtual void SetSlotLabel(int index, const QString& text) = 0;
  virtual void SetCaption(const QString& text) = 0;
  // The chosen path, or an empty string when the user cancelled.
  virtual QString AskOpenFileName(const FileDialogRequest& request) = 0;
  virtual QString AskSaveFileName(const FileDialogRequest& request) = 0;
  // An information box with one OK button and the program's title.
  virtual void ShowMessage(const QString& text) = 0;
  virtual void SetBusyCursor(bool busy) = 0;
  // Lets the window repaint and handle what is pending, but no user input.
  virtual void ProcessPendingEvents() = 0;
  // The folder the unpack writes its slot files into, with its trailing
  // separator: the program's own folder where it may write there, else a
  // data folder of its own, which is made when it is missing.
  virtual QString MakeSlotFolder() = 0;
};

// The busy cursor for as long as a command runs, however it ends.
class BusyCursor {
 public:
  explicit BusyCursor(WindowServices& window) : window_(window) { window_.SetBusyCursor(true); }
  ~BusyCursor() { window_.SetBusyCursor(false); }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  WindowServices& window_;
};

}  // namespace bootpane
