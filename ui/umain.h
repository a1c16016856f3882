// The main window fMain: a panel of eight slot buttons, eight slot labels and
// the two command buttons across the top, the image view below.
//
// The controls keep the names, order, places and texts of the window's
// design. The handlers are thin: they read the clicked control's Tag and
// call ShowSlot or a command; the slot state and the commands live in slots/.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QMargins>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "core/container/startupres.h"
#include "system/linux/file_io.h"
#include "system/linux/helper_threads.h"
#include "system/linux/picture_memory.h"
#include "ui/qt_window_services.h"
#include "core/commands/working_image.h"
#include "slots/slot_set.h"

class QMimeData;

namespace bootpane {

// Draws the working image at its own size, centred; a picture larger than
// the view is cropped around its centre. Where there is no picture the
// window's background shows through.
class ImageView : public QWidget {
  Q_OBJECT

 public:
  ImageView(const WorkingImage& image, QWidget* parent);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return {0, 0}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const WorkingImage& image_;
};

// A slot label's text as it fits `width`: whole when it fits, else with
// the file name elided in its middle and the size part (" -> W:800 x
// H:480") kept whole, so that a label never shows a wrong size.
QString ElidedSlotLabel(const QString& text, const QFontMetrics& metrics, int width);

// The height a line of `metrics`' font needs to show all of its ink: the
// underscore of a 12-pixel Song face lies a row below its descent.
int LabelLineHeight(const QFontMetrics& metrics);

// A label that reports a click of the left mouse button. Its text() and
// accessible name are always the whole text; it draws ElidedSlotLabel of
// it in its width, and while that is shortened its tool tip shows the
// whole text above the tool tip it was given.
class ClickLabel : public QLabel {
  Q_OBJECT

 public:
  using QLabel::QLabel;

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override { return sizeHint(); }
  QString ShownText() const { return ElidedSlotLabel(text(), fontMetrics(), contentsRect().width()); }
  // What a tool tip shows now: the whole text too, when it is shortened.
  QString ToolTipText() const;

 signals:
  void clicked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool event(QEvent* event) override;
};

// A control's Tag, its slot index; -1 for a control that has none.
int Tag(const QObject* control);

// Where the window opens on a screen whose free area (without task bars and
// panels) is `area`, given the frame the window manager puts around it.
struct WindowPlacement {
  QPoint frameTopLeft;
  QSize clientSize;
  QSize minimumSize;
};

// The design's client size, centred with its frame in `area`. On a screen too
// small for it (a netbook, a scale factor) the client shrinks so that the
// whole frame stays on screen, title bar first, but never below the size that
// shows both command buttons, unless the area itself is smaller still.
WindowPlacement PlaceWindow(const QRect& area, const QMargins& frame);

// The one local file a drag carries, when its name matches `pattern` the way
// a file dialog's filter matches it ("*.bmp": any case); otherwise empty.
QString DroppedFile(const QMimeData* data, const QString& pattern);

// The window's services as the commands see them: Qt's own, except that a
// file dropped on a control, or named on the command line, answers that
// control's open dialog in advance. The file then goes down the very road of
// a file picked in the dialog.
class DroppedFileServices final : public WindowServices {
 public:
  explicit DroppedFileServices(WindowServices& window) : window_(window) {}

  // While it lives, the next open dialog is not shown and returns `path`.
  class Answer {
   public:
    Answer(DroppedFileServices& services, const QString& path) : services_(services) { services_.answer_ = path; }
    ~Answer() { services_.answer_.reset(); }
    Answer(const Answer&) = delete;
    Answer& operator=(const Answer&) = delete;

   private:
    DroppedFileServices& services_;
  };

  void SetSlotLabel(int index, const QString& text) override { window_.SetSlotLabel(index, text); }
  void SetCaption(const QString& text) override { window_.SetCaption(text); }
  QString AskOpenFileName(const FileDialogRequest& request) override;
  QString AskSaveFileName(const FileDialogRequest& request) override { return window_.AskSaveFileName(request); }
  void ShowMessage(const QString& text) override { window_.ShowMessage(text); }
  void SetBusyCursor(bool busy) override { window_.SetBusyCursor(busy); }
  void ProcessPendingEvents() override { window_.ProcessPendingEvents(); }
  QString MakeSlotFolder() override { return window_.MakeSlotFolder(); }

 private:
  WindowServices& window_;
  std::optional<QString> answer_;
};

}  // namespace bootpane

class TfMain : public QWidget {
  Q_OBJECT

 public:
  // Makes the services the window's commands use. Tests pass one that
  // answers the dialogs and boxes from a script.
  using ServicesFactory = std::function<std::unique_ptr<bootpane::QtWindowServices>(TfMain& window)>;

  explicit TfMain(QWidget* parent = nullptr);
  explicit TfMain(const ServicesFactory& makeServices, QWidget* parent = nullptr);
  ~TfMain() override;

  // The controls, in the order of the window's design.
  bootpane::ImageView* Img = nullptr;
  QFrame* Panel1 = nullptr;
  QPushButton* btOpen = nullptr;
  QPushButton* btSave = nullptr;
  bootpane::ClickLabel* Label1 = nullptr;
  bootpane::ClickLabel* Label2 = nullptr;
  QPushButton* BitBtn1 = nullptr;
  bootpane::ClickLabel* Label3 = nullptr;
  bootpane::ClickLabel* Label4 = nullptr;
  QPushButton* btDecode = nullptr;
  QPushButton* BitBtn2 = nullptr;
  QPushButton* BitBtn3 = nullptr;
  bootpane::ClickLabel* Label5 = nullptr;
  bootpane::ClickLabel* Label6 = nullptr;
  bootpane::ClickLabel* Label7 = nullptr;
  bootpane::ClickLabel* Label8 = nullptr;
  QPushButton* BitBtn4 = nullptr;
  QPushButton* BitBtn5 = nullptr;
  QPushButton* BitBtn6 = nullptr;
  QPushButton* BitBtn7 = nullptr;

  // The label of each slot, filled by FormShow.
  std::array<QLabel*, bootpane::kSlotCount> SlotLabels{};
  // The path of each slot's BMP file; they live in the slot set.
  std::array<QString, bootpane::kSlotCount>& SlotFiles() { return slots_->SlotFiles; }

  bootpane::SlotSet& Slots() { return *slots_; }
  const bootpane::WorkingImage& Image() const { return image_; }

  // The click handlers; each reads the Tag of the control that sent it.
  void btSaveClick();
  void btOpenClick();
  void ShowClick();
  void btDecodeClick();
  void FormShow();

  // Unpacks `path` as 分解 StartUpRes does once its dialog returns it, errors
  // and all: `bootpane FILE`, and a file opened with Bootpane.
  void UnpackFile(const QString& path);

  bool ShowSlot(int index) { return slots_->ShowSlot(index); }

 protected:
  void showEvent(QShowEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void SetUpWindow();
  void CreateControls();
  QPushButton* SlotButton(const char* name, int x, int y, int slot);
  QPushButton* CommandButton(const char* name, int x, int y, const QString& caption, const QString& hint);
  bootpane::ClickLabel* SlotLabel(const char* name, int x, int y, int slot);
  void SetTabOrder();
  void ConnectHandlers();
  void PlaceOnScreen();
  QMargins FrameMargins() const;

  // Asks for slot `slot`'s file and shows the slot, as its button does.
  void OpenSlot(int slot);

  // What a drop at `pos` would do: fill a slot or unpack, with `path`.
  struct Drop {
    QString path;  // empty: the drop is refused
    int slot = -1;
    bool unpack = false;
  };
  Drop DropAt(const QPoint& pos, const QMimeData* data) const;
  void AnswerDrag(QDragMoveEvent& event) const;
  void TakeDrop(const Drop& drop);
  int SlotOf(const QWidget* control) const;

  // Runs a handler's work: nothing while a command runs, and an error it
  // raises becomes the error box instead of crossing Qt's event loop.
  template <typename Work>
  void Handle(Work work);

  bootpane::WorkingImage image_{bootpane::SystemPictureMemory()};
  bootpane::LinuxFileSystem files_;
  bootpane::SystemHelperThreads threads_;
  std::unique_ptr<bootpane::QtWindowServices> services_;
  std::unique_ptr<bootpane::DroppedFileServices> commandServices_;
  std::unique_ptr<bootpane::SlotSet> slots_;
  // The frame the window was last placed with; empty once the window
  // manager's frame has been taken into account.
  std::optional<QMargins> placedWithFrame_;
};
