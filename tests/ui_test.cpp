// The main window through its real controls and handlers. Dialogs and boxes
// are answered by a script; labels, caption, cursor and painting are Qt's.
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>
#include <deque>
#include <functional>
#include <memory>

#include "core/error.h"
#include "slots/commands.h"
#include "tests/support/container_bytes.h"
#include "tests/support/test_files.h"
#include "ui/application.h"
#include "ui/error_report.h"
#include "ui/umain.h"

using namespace bootpane;
using namespace bootpane::testing;

namespace {

// The real window services, with the dialogs, boxes and program directory
// taken from the test.
class ScriptedServices : public QtWindowServices {
 public:
  // The base class gets the real window, its image view and its slot labels, so everything but the
  // dialogs, the boxes and the slot folder runs as in the program; the folder passed here is what
  // MakeSlotFolder hands out.
  ScriptedServices(TfMain& window, QString programDirectory)
      : QtWindowServices(&window, window.Img, window.SlotLabels), programDirectory_(std::move(programDirectory)) {}

  // Open and save dialogs share one script: each takes the next queued answer, and a click with
  // nothing queued reads as a cancel.
  QString AskOpenFileName(const FileDialogRequest& request) override { return Answer(request); }
  QString AskSaveFileName(const FileDialogRequest& request) override { return Answer(request); }
  // The second list runs alongside the first, one entry per message: true when an override cursor
  // was set as the message came, which the pack and unpack tests expect while their command is
  // still running.
  void ShowMessage(const QString& text) override {
    messages << text;
    busyAtMessage << (QGuiApplication::overrideCursor() != nullptr);
  }
  // Errors are only recorded, never shown in a modal box, so a failing command cannot stop the
  // test waiting for a click.
  void ShowError(const QString& text) override { errors << text; }
  // The real pumping runs first and the test's hook after it, each time a command pumps; the
  // busy-window tests use the hook to click and drop in the middle of a pack.
  void ProcessPendingEvents() override {
    QtWindowServices::ProcessPendingEvents();
    if (onPump) onPump();
  }
  // Every unpack in the tests writes its slot files into the temporary program folder that init
  // makes, where Slot(n) finds them.
  QString MakeSlotFolder() override { return programDirectory_; }

  std::deque<QString> answers;  // an empty string is a cancel
  // Every request is kept, cancelled ones included, in the order asked; tests count them to prove
  // a click opened exactly one dialog, or that a drop or a busy click opened none.
  std::vector<FileDialogRequest> dialogs;
  QStringList messages;
  QList<bool> busyAtMessage;
  QStringList errors;
  // Empty unless a test sets it; it is called on every pump for the rest of that test.
  std::function<void()> onPump;

 private:
  // The request is recorded before the answer is looked up, so a cancel with no queued answer
  // still counts as a dialog.
  QString Answer(const FileDialogRequest& request) {
    // Copied in, so a test can read the filter, the initial name and the options after the
    // dialog's request is gone.
    dialogs.push_back(request);
    if (answers.empty()) return {};
    const QString answer = answers.front();
    answers.pop_front();
    return answer;
  }

  QString programDirectory_;
};

// Texts in slot order, which is the order of SlotLabels (Label2, Label4, Label6, Label8, Label1,
// Label3, Label5, Label7); a null entry reads "(none)" so a missing label fails the comparison
// instead of crashing it.
QStringList LabelTexts(const TfMain& window) {
  QStringList texts;
  for (const QLabel* label : window.SlotLabels) texts << (label ? label->text() : QStringLiteral("(none)"));
  return texts;
}

// The widgets that Tab visits, in the order it visits them.
QList<QWidget*> TabChain(QWidget* window) {
  // The walk starts after the window and stops on coming back round to it, so each widget in the
  // chain is seen once.
  QList<QWidget*> chain;
  for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
    // Strong focus includes Tab focus, so the buttons count; the labels, the panel and the view
    // have no Tab focus and take index -1 in the controls rows.
    if (w->focusPolicy() & Qt::TabFocus) chain << w;
  }
  return chain;
}

// Top-left quarter red, top-right blue, bottom-left green, bottom-right
// white: where the picture sits in the view shows at its seams.
ColorValue Quadrants(int x, int y, QSize size) {
  // Halves by integer division: for a width of 4, x 2 and 3 are the right half; for 807, the right
  // half starts at x 403.
  const bool right = x >= size.width() / 2, bottom = y >= size.height() / 2;
  if (!bottom) return right ? kBlue : kRed;
  return right ? kWhiteColor : kGreen;
}

// Red is read from the low byte, green from the next and blue from the third, as MakeImage reads a
// ColorValue, so expected colours compare with the QColor of a grabbed pixel.
QColor Colour(ColorValue c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// A widget without an interface gives a text no control has, so the comparison fails and shows
// why.
QString AccessibleText(QWidget* control, QAccessible::Text what) {
  QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control);
  return accessible ? accessible->text(what) : QStringLiteral("(not accessible)");
}

// Where a drop lands and what it carries: a file URL for each path, or the
// text given.
struct DragCase {
  // One file URL per path; empty for a drag that carries only text.
  QList<QUrl> urls;
  QString text;
  // All three actions are offered, so a window that takes the drop must choose copy for
  // DragAndDrop to report it taken.
  Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
};

// The three events a drag over `point` (window coordinates) and a drop
// there send; true when the window takes the drop, as a copy.
bool DragAndDrop(QWidget* window, QPoint point, const DragCase& drag) {
  // On the stack, and so alive through all three events that point at it.
  QMimeData data;
  // Only what the case gives is set: the text-only case carries a path as plain text and no URL at
  // all.
  if (!drag.urls.isEmpty()) data.setUrls(drag.urls);
  if (!drag.text.isEmpty()) data.setText(drag.text);
  // The three events are sent one after another and handled before sendEvent returns, so each
  // one's acceptance can be read afterwards.
  QDragEnterEvent enter(point, drag.actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &enter);
  QDragMoveEvent move(point, drag.actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &move);
  QDropEvent drop(point, drag.actions, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(window, &drop);
  // What the drag's cursor showed and what the drop did must agree; the
  // enter is taken for any drag that could be dropped somewhere, or no
  // moves would follow.
  const bool accepted = drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
  // A taken drop needs an accepted enter, and the move must agree with the drop either way; for
  // example a drop taken as a copy after a refused move returns false, so the row fails even
  // though the file was loaded.
  if ((accepted && !enter.isAccepted()) || move.isAccepted() != accepted) {
    qWarning("enter %d, move %d, drop %d", enter.isAccepted(), move.isAccepted(), accepted);
    return false;
  }
  // The drop is taken once it has ended.
  QCoreApplication::processEvents();
  // True only for a drop taken with the copy action, after the events that the drop queued have
  // run.
  return accepted;
}

// One file URL and no text, the form a file manager's drag of one file has.
DragCase FileDrag(const QString& path) { return {{QUrl::fromLocalFile(path)}, QString()}; }

// The control's centre in window coordinates, which is what DragAndDrop sends its events at.
QPoint CentreInWindow(QWidget* control) { return control->mapTo(control->window(), control->rect().center()); }

}  // namespace

class UiTest : public QObject {
  Q_OBJECT

 private:
  // Joined with '/', so names with a folder in them, such as "pics/a.bmp", land inside the
  // temporary directory.
  QString File(const QString& name) const { return dir->path() + u'/' + name; }
  // Ends in '/', so Slot(3) is the folder's path followed directly by "3.bmp".
  QString ProgramDirectory() const { return File(QStringLiteral("程序/")); }
  // Takes the slot's number from 1, as the file names of an unpack do, not its index: Slot(1)
  // belongs to index 0.
  QString Slot(int number) const { return ProgramDirectory() + QString::number(number) + QStringLiteral(".bmp"); }
  // The answer is queued before the click because the click opens the dialog at once and takes its
  // answer then; an empty answer is a cancel.
  void Choose(QPushButton* button, const QString& answer) {
    services->answers.push_back(answer);
    button->click();
  }

  std::unique_ptr<QTemporaryDir> dir;
  std::unique_ptr<TfMain> fMain;
  // Points into the window's services: valid from the factory in init until cleanup resets the
  // window, which owns them.
  ScriptedServices* services = nullptr;

 private slots:
  void initTestCase() {
    QStandardPaths::setTestModeEnabled(true);  // Qt's file dialog keeps its history there
    // Done once for the whole run, before init makes any window, so every test's window is made
    // under the same application settings.
    SetUpApplication(*qApp);
  }

  void init() {
    // A fresh directory for each test, so no file of one test is seen by the next.
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    // Made beforehand because unpacks write their slot files into it.
    QVERIFY(QDir().mkpath(ProgramDirectory()));
    // The window calls the factory while it is being made; the lambda keeps a plain pointer to the
    // scripted services before handing ownership to the window.
    fMain = std::make_unique<TfMain>([this](TfMain& window) {
      auto made = std::make_unique<ScriptedServices>(window, ProgramDirectory());
      services = made.get();
      return made;
    });
    fMain->show();
    // Waiting for the window to be exposed gives grab, geometry and focus real values in the
    // tests.
    QVERIFY(QTest::qWaitForWindowExposed(fMain.get()));
  }

  void cleanup() {
    // The window goes first because it owns the services; the pointer is cleared next, and the
    // directory is removed only once nothing can still use its files.
    fMain.reset();
    services = nullptr;
    dir.reset();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);  // no test leaves the busy cursor behind
  }

  // clang-format off
  void controls_data() {
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");  // an empty size: sized to its text
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("helpKeyword");
    QTest::addColumn<int>("tabOrder");  // -1: Tab passes it by

    // Class names as the meta-object reports them, namespace included for the program's own
    // widgets.
    const QString button = QStringLiteral("QPushButton"), label = QStringLiteral("bootpane::ClickLabel");
    const QString help = QStringLiteral("打开一个BMP文件作为指定场合的背景图");
    const QString labelHint = QStringLiteral("点击:显示此bmp文件");
    const QString panel = QStringLiteral("Panel1");
    // The panel spans the window's width at 80 pixels high and the view takes the rest: 566 - 80 =
    // 486.
    QTest::newRow("Panel1") << "QFrame" << "fMain" << QRect(0, 0, 806, 80) << "" << -1 << "" << "" << -1;
    QTest::newRow("Img") << "bootpane::ImageView" << "fMain" << QRect(0, 80, 806, 486) << "" << -1 << "" << ""
                         << -1;
    // Two rows of four, 64 pixels apart across and 32 down; the tag is the slot index and the
    // caption shows it plus one, so BitBtn4 fills slot index 2 and reads 指定BMP3.
    const struct {
      const char* name;
      int x, y, slot, tabOrder;
    } slotButtons[] = {{"btOpen", 8, 8, 0, 0},   {"BitBtn1", 72, 8, 1, 2},  {"BitBtn4", 136, 8, 2, 6},
                       {"BitBtn6", 200, 8, 3, 8}, {"BitBtn2", 8, 40, 4, 4},  {"BitBtn3", 72, 40, 5, 5},
                       {"BitBtn5", 136, 40, 6, 7}, {"BitBtn7", 200, 40, 7, 9}};
    // Together with the pack and unpack rows, the tab orders give the Tab sequence btOpen, btSave,
    // BitBtn1, btDecode, BitBtn2, BitBtn3, BitBtn4, BitBtn5, BitBtn6, BitBtn7.
    for (const auto& b : slotButtons) {
      QTest::newRow(b.name) << button << panel << QRect(b.x, b.y, 60, 25)
                            << QStringLiteral("指定BMP%1").arg(b.slot + 1) << b.slot << "" << help << b.tabOrder;
    }
    // Two columns of four labels, at x 280 for slots 1 to 4 and at x 432 for slots 5 to 8, 16
    // pixels between rows; each starts as its slot number and is sized to its text.
    const struct {
      const char* name;
      int x, y, slot;
    } slotLabels[] = {{"Label2", 280, 8, 0},  {"Label4", 280, 24, 1}, {"Label6", 280, 40, 2},
                      {"Label8", 280, 56, 3}, {"Label1", 432, 8, 4},  {"Label3", 432, 24, 5},
                      {"Label5", 432, 40, 6}, {"Label7", 432, 56, 7}};
    for (const auto& l : slotLabels) {
      QTest::newRow(l.name) << label << panel << QRect(l.x, l.y, 0, 0) << QString::number(l.slot + 1) << l.slot
                            << labelHint << "" << -1;
    }
    // Both command buttons carry tag 0, a tool tip and no help keyword, unlike the slot buttons.
    QTest::newRow("btSave") << button << panel << QRect(584, 8, 121, 25) << "合成 StartUpRes" << 0
                            << "将当前指定的bmp文件合成StartUpRes.dll到指定目录" << "" << 1;
    QTest::newRow("btDecode") << button << panel << QRect(584, 40, 121, 25) << "分解 StartUpRes" << 0
                              << "分解StartUpRes.dll到本程序目录下的1/2/3/4.bmp" << "" << 3;
  }
  // clang-format on

  void controls() {
    QFETCH(QString, className);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(QString, caption);
    QFETCH(int, tag);
    QFETCH(QString, hint);
    QFETCH(QString, helpKeyword);
    QFETCH(int, tabOrder);
    // The row's tag is the object name the control is searched for.
    const QString name = QString::fromLatin1(QTest::currentDataTag());

    const QList<QWidget*> found = fMain->findChildren<QWidget*>(name);
    // Exactly one widget of that name, so a duplicated name fails here rather than picking one at
    // random.
    QCOMPARE(found.size(), 1);
    QWidget* control = found.constFirst();
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), className);
    QCOMPARE(control->parentWidget()->objectName(), parent);
    // An empty size in the row means only the position is fixed; the size must then be the
    // control's own size hint, which is not empty.
    if (geometry.size().isEmpty()) {
      QCOMPARE(control->pos(), geometry.topLeft());
      QVERIFY(!control->sizeHint().isEmpty());
      QCOMPARE(control->size(), control->sizeHint());
    } else {
      QCOMPARE(control->geometry(), geometry);
    }
    QCOMPARE(control->property("text").toString(), caption);
    QCOMPARE(Tag(control), tag);
    QCOMPARE(control->toolTip(), hint);
    QCOMPARE(control->whatsThis(), helpKeyword);
    // The help keyword is expected both as the "What's this" text and as the status tip.
    QCOMPARE(control->statusTip(), helpKeyword);
    // An index of -1 means the control is not in the chain Tab walks.
    QCOMPARE(TabChain(fMain.get()).indexOf(control), tabOrder);
    // Every control shares the window's font, so no control keeps a font of its own.
    QCOMPARE(control->font(), fMain->font());
  }

  void windowRightAfterStart() {
    QCOMPARE(fMain->windowTitle(), QStringLiteral("Bootpane"));
    QCOMPARE(fMain->objectName(), QStringLiteral("fMain"));
    // SlotLabels holds the labels in slot order, not in the order of their names.
    const std::array<QLabel*, kSlotCount> labels = {fMain->Label2, fMain->Label4, fMain->Label6, fMain->Label8,
                                                    fMain->Label1, fMain->Label3, fMain->Label5, fMain->Label7};
    QVERIFY(fMain->SlotLabels == labels);
    QCOMPARE(LabelTexts(*fMain), QStringList({"1", "2", "3", "4", "5", "6", "7", "8"}));
    for (const QString& file : fMain->SlotFiles()) QVERIFY(file.isEmpty());
    // No picture yet: the window's image is 0 x 0.
    QCOMPARE(QSize(fMain->Image().Width(), fMain->Image().Height()), QSize(0, 0));
    QCOMPARE(fMain->size(), QSize(806, 566));
    // Centred up to the few pixels of frame the offscreen platform adds;
    // window_check.sh checks the exact place under a real X server.
    const QPoint offCentre = fMain->geometry().center() - QGuiApplication::primaryScreen()->geometry().center();
    // Four pixels of Manhattan distance cover the frame the offscreen platform adds.
    QVERIFY2(offCentre.manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1, %2 off centre").arg(offCentre.x()).arg(offCentre.y())));
    // The window is silver and the panel white, and the panel fills its own background, so the
    // view's silver never shows behind the buttons.
    QCOMPARE(fMain->palette().color(QPalette::Window), QColor(0xC0, 0xC0, 0xC0));
    QCOMPARE(fMain->Panel1->palette().color(QPalette::Window), QColor(Qt::white));
    QVERIFY(fMain->Panel1->autoFillBackground());
    QVERIFY(services->dialogs.empty());
  }

  void fontShowsTheChineseTexts() {
    const QFont font = fMain->font();
    // Twelve pixels, set as a pixel size rather than points, so the layout does not follow the
    // screen's dots per inch.
    QCOMPARE(font.pixelSize(), 12);
    QCOMPARE(font.families().value(0), QStringLiteral("宋体"));
    // Whatever face stands in for 宋体 must have the captions' glyphs.
    const QFontMetrics metrics(font);
    // Every Chinese character of the captions and texts must be in the face that stands in for the
    // font, or it would be drawn as a box.
    for (const QChar c : QStringLiteral("指定合成分解点击显示此文件打开一个作为场合的背景图不存在")) {
      QVERIFY2(metrics.inFont(c),
               qPrintable(QStringLiteral("%1 is missing from %2").arg(c).arg(QFontInfo(font).family())));
    }
  }

  void resizingKeepsThePanelOnTop() {
    // The panel grows only in width and the view takes all the new height (700 - 80 = 620), while
    // the buttons keep their places.
    fMain->resize(1000, 700);
    QCOMPARE(fMain->Panel1->geometry(), QRect(0, 0, 1000, 80));
    QCOMPARE(fMain->Img->geometry(), QRect(0, 80, 1000, 620));
    QCOMPARE(fMain->btSave->geometry(), QRect(584, 8, 121, 25));
  }

  // clang-format off
  void viewPaintsThePicture_data() {
    // An empty size writes no picture, so the row checks the bare panel and view.
    QTest::addColumn<QSize>("picture");  // 0 x 0: nothing shown
    QTest::addColumn<QPoint>("point");   // in the window
    QTest::addColumn<QColor>("colour");
    const QColor white(Qt::white), silver(0xC0, 0xC0, 0xC0);
    // Without a picture, the panel shows white and the view the window's silver.
    QTest::newRow("panel, no picture") << QSize() << QPoint(780, 70) << white;
    QTest::newRow("view, no picture") << QSize() << QPoint(400, 300) << silver;
    // 4 x 2 in the 806 x 486 view below the panel: its top-left at (401, 80 + 242).
    QTest::newRow("small: top-left") << QSize(4, 2) << QPoint(401, 322) << Colour(kRed);
    // Quadrant halves of the 4 x 2 picture: x 404 is its column 3, in the right half, and y 322
    // its row 0, so blue.
    QTest::newRow("small: top-right") << QSize(4, 2) << QPoint(404, 322) << Colour(kBlue);
    // (402, 323) is column 1 and row 1: the lower left quarter, green.
    QTest::newRow("small: bottom-left") << QSize(4, 2) << QPoint(402, 323) << Colour(kGreen);
    QTest::newRow("small: bottom-right") << QSize(4, 2) << QPoint(403, 323) << Colour(kWhiteColor);
    // The four silver rows test one pixel beyond each edge, so the picture is neither shifted nor
    // drawn a pixel too large.
    QTest::newRow("small: left of it") << QSize(4, 2) << QPoint(400, 322) << silver;
    QTest::newRow("small: right of it") << QSize(4, 2) << QPoint(405, 323) << silver;
    QTest::newRow("small: above it") << QSize(4, 2) << QPoint(402, 321) << silver;
    QTest::newRow("small: below it") << QSize(4, 2) << QPoint(402, 324) << silver;
    // 1000 x 600 is cropped around its centre: picture (97, 57) at the
    // view's top-left, its middle seams at window x 403 and y 323.
    QTest::newRow("large: view's top-left") << QSize(1000, 600) << QPoint(0, 80) << Colour(kRed);
    QTest::newRow("large: left of the seam") << QSize(1000, 600) << QPoint(402, 322) << Colour(kRed);
    QTest::newRow("large: right of the seam") << QSize(1000, 600) << QPoint(403, 322) << Colour(kBlue);
    QTest::newRow("large: below the seam") << QSize(1000, 600) << QPoint(402, 323) << Colour(kGreen);
    // The view's last pixel is picture (805 + 97, 485 + 57) = (902, 542), past both seams at 500
    // and 300, so white.
    QTest::newRow("large: view's bottom-right") << QSize(1000, 600) << QPoint(805, 565) << Colour(kWhiteColor);
    // The panel still shows white here, so a picture larger than the view does not paint over the
    // panel.
    QTest::newRow("large: panel stays") << QSize(1000, 600) << QPoint(780, 70) << white;
    // One pixel wider and taller than the view: the halves (-1 / 2) truncate
    // to 0, so the picture's top-left is at the view's and its seams at
    // window x 403 and y 80 + 243; flooring would put them one pixel earlier.
    QTest::newRow("one larger: view's top-left") << QSize(807, 487) << QPoint(0, 80) << Colour(kRed);
    QTest::newRow("one larger: before both seams") << QSize(807, 487) << QPoint(402, 322) << Colour(kRed);
    QTest::newRow("one larger: after both seams") << QSize(807, 487) << QPoint(403, 323) << Colour(kWhiteColor);
  }
  // clang-format on

  void viewPaintsThePicture() {
    QFETCH(QSize, picture);
    QFETCH(QPoint, point);
    QFETCH(QColor, colour);
    if (!picture.isEmpty()) {
      // Drawn from the Quadrants colours at the row's size, so the seams fall in the middle of the
      // picture.
      WriteBmp(File("picture.bmp"), picture.width(), picture.height(),
               [picture](int x, int y) { return Quadrants(x, y, picture); });
      // The slot's file is set directly and then shown by clicking its label, without any dialog.
      fMain->SlotFiles()[0] = File("picture.bmp");
      QTest::mouseClick(fMain->Label2, Qt::LeftButton);
      // The label's new text proves the click loaded the picture before the grab.
      QCOMPARE(fMain->Label2->text(),
               QStringLiteral("picture.bmp -> W:%1 x H:%2").arg(picture.width()).arg(picture.height()));
    }
    // Grabbed from the whole window, so the expected points are in window coordinates, with the
    // view starting 80 pixels down.
    const QImage shot = fMain->grab().toImage();
    QCOMPARE(shot.pixelColor(point), colour);
  }

  void labelBeforeAnyFileIsMissing() {
    QTest::mouseClick(fMain->Label3, Qt::LeftButton);
    // Clicking the label of an empty slot marks only that label as missing; the title and the
    // error list stay as they were.
    QCOMPARE(LabelTexts(*fMain), QStringList({"1", "2", "3", "4", "5", "6:不存在", "7", "8"}));
    QCOMPARE(fMain->windowTitle(), QStringLiteral("Bootpane"));
    QVERIFY(services->errors.isEmpty());
  }

  void slotButtonChoosesAndCancelReshows() {
    // Two pictures of different sizes, so the image size shows which one the window shows after
    // each step.
    WriteBmp(File("seven.bmp"), 3, 2, Busy);
    WriteBmp(File("one.bmp"), 5, 4, Busy);
    // BitBtn5 fills slot index 6, whose label is Label5.
    Choose(fMain->BitBtn5, File("seven.bmp"));
    QCOMPARE(fMain->SlotFiles()[6], File("seven.bmp"));
    QCOMPARE(fMain->Label5->text(), QStringLiteral("seven.bmp -> W:3 x H:2"));
    QCOMPARE(fMain->windowTitle(), QStringLiteral("图片 - ") + File("seven.bmp"));
    // The picture's last pixel matches the colour it was written with, so rows and channels are in
    // place.
    QCOMPARE(fMain->Image().Pixel(2, 1), Busy(2, 1));
    QCOMPARE(fMain->Label5->size(), fMain->Label5->sizeHint());  // grew with its text

    QCOMPARE(services->dialogs.size(), std::size_t(1));
    const FileDialogRequest& request = services->dialogs[0];
    // The slot buttons ask for BMP files with this filter name and pattern, no preset name, and a
    // sizable dialog that hides the read-only box.
    QCOMPARE(request.filterName, QStringLiteral("BMP文件(*.bmp)"));
    QCOMPARE(request.filterPattern, QStringLiteral("*.bmp"));
    QCOMPARE(request.initialName, QString());
    QCOMPARE(request.options, DialogOption::HideReadOnly | DialogOption::EnableSizing);

    Choose(fMain->btOpen, File("one.bmp"));
    QCOMPARE(fMain->windowTitle(), QStringLiteral("图片 - ") + File("one.bmp"));
    // A cancel leaves the slot's file as it was and shows that slot's picture again: the title and
    // the 3 x 2 image come back from slot 7, while slot 1's label is left untouched.
    Choose(fMain->BitBtn5, QString());  // cancelled
    QCOMPARE(fMain->SlotFiles()[6], File("seven.bmp"));
    QCOMPARE(fMain->windowTitle(), QStringLiteral("图片 - ") + File("seven.bmp"));
    QCOMPARE(QSize(fMain->Image().Width(), fMain->Image().Height()), QSize(3, 2));
    QCOMPARE(fMain->Label2->text(), QStringLiteral("one.bmp -> W:5 x H:4"));
    QVERIFY(services->errors.isEmpty());
  }

  // clang-format off
  void slotFileThatCannotBeShown_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("error");
    // The error text gains a full stop as ErrorReportText adds one; the five-byte file is shorter
    // than a BMP's header, so its error is the stream's.
    QTest::newRow("not a BMP") << QByteArray("this is plain text, not a picture") << "Bitmap image is not valid.";
    QTest::newRow("too short for a BMP") << QByteArray("BM\0\0\0", 5) << "Stream read error.";
  }
  // clang-format on

  void slotFileThatCannotBeShown() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, error);
    WriteBytes(File("bad.bmp"), bytes);
    // BitBtn2 fills slot index 4, whose label is Label1.
    Choose(fMain->BitBtn2, File("bad.bmp"));
    QCOMPARE(services->errors, QStringList{error});
    // The failed file is still kept as the slot's, while its label keeps the slot's number and the
    // title is unchanged.
    QCOMPARE(fMain->SlotFiles()[4], File("bad.bmp"));
    QCOMPARE(fMain->Label1->text(), QStringLiteral("5"));
    QCOMPARE(fMain->windowTitle(), QStringLiteral("Bootpane"));
    // The window goes on: the next click works as ever.
    QTest::mouseClick(fMain->Label2, Qt::LeftButton);
    // The next click is handled normally: slot 1's label, with no file yet, turns to its missing
    // text.
    QCOMPARE(fMain->Label2->text(), QStringLiteral("1:不存在"));
  }

  void unpackThroughItsButton() {
    ContainerBytes bytes;
    // Slot 1 holds a 2 x 1 picture, slot 2 nothing and slot 3 a 1 x 3 picture; all the other slots
    // are absent too.
    bytes.Header().Image(0, 2, 1, 0xF800).Absent(1).Image(2, 1, 3, 0x0821);
    for (int i = 3; i < kSlotCount; ++i) bytes.Absent(i);
    WriteBytes(File("StartUpRes.dll"), bytes.bytes);
    // A file left from an earlier unpack in a slot the container lacks; it is expected to be gone
    // afterwards.
    WriteBytes(Slot(2), QByteArray("an old slot file"));

    Choose(fMain->btDecode, File("StartUpRes.dll"));
    QVERIFY(services->errors.isEmpty());
    QCOMPARE(services->messages, QStringList{"StartUpRes.dll文件分解完成"});
    // The message came while the busy cursor was still set.
    QCOMPARE(services->busyAtMessage, QList<bool>{true});
    QVERIFY(QFileInfo::exists(Slot(1)));
    QVERIFY(!QFileInfo::exists(Slot(2)));
    QVERIFY(QFileInfo::exists(Slot(3)));
    QCOMPARE(fMain->SlotFiles()[0], Slot(1));
    // A slot absent from the container is left with no file.
    QCOMPARE(fMain->SlotFiles()[1], QString());
    QCOMPARE(fMain->SlotFiles()[2], Slot(3));
    QCOMPARE(LabelTexts(*fMain), QStringList({"1.bmp -> W:2 x H:1", "2:不存在", "3.bmp -> W:1 x H:3", "4:不存在",
                                              "5:不存在", "6:不存在", "7:不存在", "8:不存在"}));
    // The title and the view show slot 3, the last slot the container holds.
    QCOMPARE(fMain->windowTitle(), QStringLiteral("图片 - ") + Slot(3));
    // Compared through Rgb565ToColor, so the widening of 16-bit colours is the program's own, not
    // the test's.
    QCOMPARE(fMain->Image().Pixel(0, 2), Rgb565ToColor(0x0823));
    // 1 x 3 in the middle of the view: its middle pixel at (402, 80 + 241 + 1).
    QCOMPARE(fMain->grab().toImage().pixelColor(402, 322), Colour(Rgb565ToColor(0x0822)));
  }

  void packThroughItsButton() {
    QVERIFY(QDir().mkpath(File("pics")));
    // Red, green, blue and white in reading order, so any swap of rows, columns or channels
    // changes the bytes.
    WriteBmp(File("pics/a.bmp"), 2, 2, [](int x, int y) {
      const ColorValue colours[] = {kRed, kGreen, kBlue, kWhiteColor};
      return colours[y * 2 + x];
    });
    WriteBmp(File("pics/b.bmp"), 3, 1, Busy);
    // btOpen fills slot index 0 and BitBtn6 slot index 3.
    Choose(fMain->btOpen, File("pics/a.bmp"));
    Choose(fMain->BitBtn6, File("pics/b.bmp"));

    Choose(fMain->btSave, File("out.dll"));
    QVERIFY(services->errors.isEmpty());
    // The save dialog proposes StartUpRes.dll in the folder the pictures came from.
    QCOMPARE(services->dialogs.back().initialName, File("pics/StartUpRes.dll"));
    QCOMPARE(services->messages, QStringList{"StartUpRes.dll文件合成完成"});
    QCOMPARE(services->busyAtMessage, QList<bool>{true});
    const QByteArray out = ReadBytes(File("out.dll"));
    // The container's length and its first 32 bytes are compared byte for byte against the
    // pictures chosen.
    QCOMPARE(out.size(), 178);
    QCOMPARE(out.mid(0, 4), QByteArray("\x08\0\0\0", 4));
    QCOMPARE(out.mid(4, 20), QByteArray("\x01\0\0\0\x02\0\0\0\x02\0\0\0\x08\0\0\0\x01\0\0\0", 20));
    QCOMPARE(out.mid(24, 8), QByteArray("\x00\xF8\xE0\x07\x1F\x00\xFF\xFF", 8));
    QCOMPARE(LabelTexts(*fMain), QStringList({"a.bmp -> W:2 x H:2", "2:不存在", "3:不存在", "b.bmp -> W:3 x H:1",
                                              "5:不存在", "6:不存在", "7:不存在", "8:不存在"}));
    QCOMPARE(fMain->windowTitle(), QStringLiteral("图片 - ") + File("pics/b.bmp"));
  }

  void commandFailureGoesToTheErrorBox() {
    // Two bytes, too short for the container, so the unpack fails early in its read.
    WriteBytes(File("StartUpRes.dll"), QByteArray("\x08\0", 2));
    Choose(fMain->btDecode, File("StartUpRes.dll"));
    QCOMPARE(services->errors, QStringList{"Read beyond end of file."});
    QVERIFY(services->messages.isEmpty());
    // A failed command still removes the busy cursor and clears the busy state, so the window
    // keeps working.
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    QVERIFY(!fMain->Slots().busy());
  }

  void clicksWaitWhileACommandRuns() {
    WriteBmp(File("a.bmp"), 2, 2, Busy);
    Choose(fMain->btOpen, File("a.bmp"));
    const std::size_t dialogsBefore = services->dialogs.size();
    int pumpsWhileBusy = 0;
    // Clicks every kind of control at every pump while the pack runs: a slot button, both command
    // buttons and a slot label.
    services->onPump = [this, &pumpsWhileBusy] {
      if (!fMain->Slots().busy()) return;
      ++pumpsWhileBusy;
      fMain->BitBtn7->click();
      fMain->btDecode->click();
      fMain->btSave->click();
      QTest::mouseClick(fMain->Label7, Qt::LeftButton);
    };
    Choose(fMain->btSave, File("out.dll"));
    // At least one pump per slot, so the clicks were tried many times during the pack.
    QVERIFY(pumpsWhileBusy >= kSlotCount);
    // None of the busy clicks opened a dialog: only the pack's own save dialog was asked.
    QCOMPARE(services->dialogs.size(), dialogsBefore + 1);  // only the pack's own
    // BitBtn7's slot stayed empty, so its click was not queued for later either.
    QCOMPARE(fMain->SlotFiles()[7], QString());
    QCOMPARE(services->messages, QStringList{"StartUpRes.dll文件合成完成"});
    QVERIFY(services->errors.isEmpty());
  }

  // clang-format off
  void buttonsLieAboveLongLabels_data() {
    QTest::addColumn<int>("slot");
    // One row per slot, so each label is tried in both columns.
    for (int slot = 0; slot < kSlotCount; ++slot) QTest::newRow(qPrintable(QStringLiteral("slot %1").arg(slot + 1))) << slot;
  }
  // clang-format on

  void buttonsLieAboveLongLabels() {
    QFETCH(int, slot);
    // Long enough to run under the command buttons from the second column.
    services->SetSlotLabel(slot, QStringLiteral("large1600x1200.bmp -> W:1600 x H:1200 and then some"));
    QWidget* panel = fMain->Panel1;
    const QList<QPushButton*> buttons = panel->findChildren<QPushButton*>();
    // Eight slot buttons and the two command buttons.
    QCOMPARE(buttons.size(), 10);
    for (QPushButton* button : buttons) {
      const QRect r = button->geometry();
      // Each corner and the centre of every button must be the button itself, so no label lies
      // over any part of it and clicks reach the button.
      for (const QPoint p : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(), r.center()}) {
        QVERIFY2(panel->childAt(p) == button, qPrintable(QStringLiteral("%1 at %2,%3 is %4")
                                                             .arg(button->objectName())
                                                             .arg(p.x())
                                                             .arg(p.y())
                                                             .arg(panel->childAt(p)->objectName())));
      }
    }
  }

  void clickOnTheUpperLeftOfThePackButtonPacks() {
    // A real file, so the label gets its long text from the program rather than from the test.
    WriteBmp(File("large1600x1200.bmp"), 1600, 1200, [](int, int) { return kBlue; });
    Choose(fMain->BitBtn2, File("large1600x1200.bmp"));
    QCOMPARE(fMain->Label1->text(), QStringLiteral("large1600x1200.bmp -> W:1600 x H:1200"));
    // The label stops short of the button, and would lie beneath it anyway.
    QVERIFY(!fMain->Label1->geometry().intersects(fMain->btSave->geometry()));
    // Through the window, as the mouse sends it: the widget under the point
    // takes the click.
    services->answers.push_back(File("out.dll"));
    // Sent to the window handle at two pixels in from btSave's top-left, so Qt picks the widget
    // under the point as a real mouse would.
    QTest::mouseClick(fMain->windowHandle(), Qt::LeftButton, {}, fMain->btSave->mapTo(fMain.get(), QPoint(2, 2)));
    QCOMPARE(services->messages, QStringList{"StartUpRes.dll文件合成完成"});
    QVERIFY(QFileInfo::exists(File("out.dll")));
  }

  void firstColumnLabelStopsAtTheSecond() {
    const QString text = QStringLiteral("big1.bmp -> W:4096 x H:4096 and a name longer still");
    services->SetSlotLabel(0, text);
    QCOMPARE(fMain->Label2->text(), text);
    // Two pixels short of it, so that the two never run together.
    QCOMPARE(fMain->Label2->geometry().right(), fMain->Label1->x() - 1 - 2);
    // Cut short on screen, but its accessible name keeps the whole text.
    QCOMPARE(AccessibleText(fMain->Label2, QAccessible::Name), text);
    // Nothing of label 1 is painted in the second column: right of slot 5's
    // own "5" its row is the panel's white.
    const QImage panel = fMain->Panel1->grab().toImage();
    // Sixty pixels to the right of Label1's "5", in Label1's row, is where label 1's long text
    // would run if it were not cut.
    const QRect clear(fMain->Label1->geometry().right() + 1, fMain->Label1->y(), 60, fMain->Label1->height());
    for (int y = clear.top(); y <= clear.bottom(); ++y) {
      for (int x = clear.left(); x <= clear.right(); ++x) {
        QVERIFY2(panel.pixelColor(x, y) == QColor(Qt::white), qPrintable(QStringLiteral("ink at %1,%2").arg(x).arg(y)));
      }
    }
    // A second-column label stops where the command buttons begin.
    services->SetSlotLabel(4, text);
    // The second column's limit is the command buttons, measured in the same way.
    QCOMPARE(fMain->Label1->geometry().right(), fMain->btSave->x() - 1 - 2);
  }

  void songFaceMetrics() {
    // The metrics below hold only for the Song face or the font that stands in for it.
    if (!QFontDatabase::hasFamily(QStringLiteral("宋体")) &&
        !QFontDatabase::hasFamily(QStringLiteral("AR PL UMing CN"))) {
      QSKIP("neither 宋体 nor AR PL UMing CN is installed (Debian package fonts-arphic-uming)");
    }
    const QString family = QFontInfo(fMain->font()).family();
    QVERIFY2(family == QStringLiteral("宋体") || family == QStringLiteral("SimSun") ||
                 family == QStringLiteral("AR PL UMing CN"),
             qPrintable(family));
    // 12-pixel lines and a row more, where the face draws its underscore.
    QCOMPARE(fMain->Label2->size(), QSize(6, 13));  // "1"
    services->SetSlotLabel(0, QStringLiteral("boot.bmp -> W:800 x H:480"));
    QCOMPARE(fMain->Label2->size(), QSize(150, 13));
    const QFontMetrics metrics(fMain->btOpen->font());
    // The four characters of 指定BMP1-style captions are checked here only for btOpen's caption: 48
    // pixels wide.
    QCOMPARE(metrics.horizontalAdvance(fMain->btOpen->text()), 48);
    QCOMPARE(metrics.height(), 12);
    // Each Latin letter, digit and the characters of the size part are 6 pixels wide, so the label
    // widths above follow from character counts.
    for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-> :")) {
      QVERIFY2(metrics.horizontalAdvance(c) == 6,
               qPrintable(QStringLiteral("%1 is %2 wide").arg(c).arg(metrics.horizontalAdvance(c))));
    }
  }

  // A label too long for its room keeps its size part whole and shortens
  // the file name in its middle; its text, accessible name and tool tip
  // stay whole.
  void longLabelsKeepTheirSize_data() {
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("size");
    // A short name fits and is left whole; the others are too long for their column.
    QTest::newRow("first column, short") << 0 << "boot.bmp"
                                         << " -> W:800 x H:480";
    QTest::newRow("first column, long") << 0 << "astronaut_on_the_launch_pad.bmp"
                                        << " -> W:800 x H:480";
    QTest::newRow("second column, long") << 4 << "coffee_with_a_long_name.bmp"
                                         << " -> W:800 x H:480";
    // A wide size part must still be shown in full, with the name shortened further.
    QTest::newRow("second column, wide size") << 7 << "a_b_c_d_e_f_g.bmp"
                                              << " -> W:16384 x H:4096";
    // A name that itself holds " -> " must not be taken for the start of the size part.
    QTest::newRow("a name with arrows") << 5 << "a -> b -> c.bmp"
                                        << " -> W:1 x H:1";
  }
  void longLabelsKeepTheirSize() {
    QFETCH(int, slot);
    QFETCH(QString, name);
    QFETCH(QString, size);
    const QString text = name + size;
    services->SetSlotLabel(slot, text);
    // qobject_cast returns null for a label of another class, which the next line fails.
    auto* label = qobject_cast<ClickLabel*>(fMain->SlotLabels[std::size_t(slot)]);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
    QCOMPARE(AccessibleText(label, QAccessible::Name), text);
    // ShownText is what is painted, which can differ from text().
    const QString shown = label->ShownText();
    QVERIFY2(shown.endsWith(size), qPrintable(shown));
    // The shown text fits in the label's width in its own font.
    QVERIFY2(label->fontMetrics().horizontalAdvance(shown) <= label->width(), qPrintable(shown));
    // First-column labels (slots 0 to 3) stop before the second column; second-column ones stop
    // before the command buttons.
    const int next = slot < 4 ? fMain->Label1->x() : fMain->btSave->x();
    QVERIFY2(label->geometry().right() < next - 2, qPrintable(QString::number(label->width())));
    const QString hint = QStringLiteral("点击:显示此bmp文件");
    // The tool tip repeats the whole text only when the painted one is shortened.
    if (shown == text) {
      QCOMPARE(label->ToolTipText(), hint);
    } else {
      // The name's start, "…", the name's end: its middle is what is left out.
      const qsizetype ellipsis = shown.indexOf(QChar(0x2026));
      QVERIFY2(ellipsis > 0, qPrintable(shown));
      QVERIFY2(name.startsWith(shown.left(ellipsis)), qPrintable(shown));
      // The part between the ellipsis and the size part: for "astro…pad.bmp -> W:800 x H:480", end
      // is "pad.bmp".
      const QString end = shown.mid(ellipsis + 1, shown.size() - ellipsis - 1 - size.size());
      QVERIFY2(!end.isEmpty() && name.endsWith(end), qPrintable(shown));
      // Full text first, then a line break and the usual hint.
      QCOMPARE(label->ToolTipText(), text + u'\n' + hint);
    }
  }

  // The Song face draws "_" a row below its descent; the label is tall
  // enough to show it.
  void underscoresAreDrawn() {
    services->SetSlotLabel(0, QStringLiteral("____.bmp -> W:8 x H:6"));
    const QImage image = fMain->Label2->grab().toImage();
    // The tight bounding rect's top is relative to the baseline, so ascent plus it is the
    // underscore's first row from the label's top.
    const int ink = fMain->Label2->fontMetrics().ascent() + fMain->Label2->fontMetrics().tightBoundingRect("_").top();
    // With the 13-pixel label of the Song face, the underscore's row must be no lower than 12.
    QVERIFY2(ink < image.height(),
             qPrintable(QStringLiteral("the underscore's row %1 of %2").arg(ink).arg(image.height())));
    int dark = 0;
    // Four underscores of 6 pixels each span the first 24 columns; at least half of them must be
    // dark.
    for (int x = 0; x < 24; ++x) dark += image.pixelColor(x, ink).lightness() < 128;
    QVERIFY2(dark >= 12, qPrintable(QStringLiteral("%1 dark pixels in the underscores' row").arg(dark)));
  }

  void controlsTellAssistiveTechnology() {
    const QString labelHint = QStringLiteral("点击:显示此bmp文件");
    const QString help = QStringLiteral("打开一个BMP文件作为指定场合的背景图");
    for (QLabel* label : fMain->SlotLabels) {
      QCOMPARE(AccessibleText(label, QAccessible::Name), label->text());
      // Each label's accessible description is its hover hint.
      QCOMPARE(AccessibleText(label, QAccessible::Description), labelHint);
    }
    // Set after the first check, so the accessible name follows later changes to the text as well.
    services->SetSlotLabel(2, QStringLiteral("3:不存在"));
    QCOMPARE(AccessibleText(fMain->Label6, QAccessible::Name), QStringLiteral("3:不存在"));
    for (QPushButton* button : fMain->Panel1->findChildren<QPushButton*>()) {
      QCOMPARE(AccessibleText(button, QAccessible::Name), button->text());
      // Buttons without a tool tip, the slot buttons, describe themselves by their help keyword
      // instead.
      QCOMPARE(AccessibleText(button, QAccessible::Description),
               button->toolTip().isEmpty() ? help : button->toolTip());
    }
  }

  // clang-format off
  void keysPressTheFocusedButton_data() {
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
  }
  // clang-format on

  void keysPressTheFocusedButton() {
    QFETCH(int, key);
    WriteBmp(File("six.bmp"), 2, 3, Busy);
    // Activated first, or focus and key events would not reach the button under the offscreen
    // platform.
    fMain->activateWindow();
    fMain->BitBtn3->setFocus();
    services->answers.push_back(File("six.bmp"));
    // The key is sent to the focused BitBtn3, which fills slot index 5, whose label is Label3.
    QTest::keyClick(fMain->BitBtn3, Qt::Key(key));
    QCOMPARE(services->dialogs.size(), std::size_t(1));
    QCOMPARE(fMain->Label3->text(), QStringLiteral("six.bmp -> W:2 x H:3"));
    fMain->btDecode->setFocus();
    // No answer queued, so the unpack's dialog is cancelled; its pattern shows that it was the
    // unpack's dialog that opened.
    QTest::keyClick(fMain->btDecode, Qt::Key(key));  // cancelled: nothing else happens
    QCOMPARE(services->dialogs.size(), std::size_t(2));
    QCOMPARE(services->dialogs.back().filterPattern, QStringLiteral("StartUpRes.dll"));
  }

  // clang-format off
  void placementOnScreens_data() {
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QMargins>("frame");
    QTest::addColumn<QPoint>("frameTopLeft");
    QTest::addColumn<QSize>("client");
    QTest::addColumn<QSize>("minimum");
    const QSize design(806, 566), buttons(713, 80);
    // No frame: (1024 - 806) / 2 = 109 across and (768 - 566) / 2 = 101 down.
    QTest::newRow("no window manager") << QRect(0, 0, 1024, 768) << QMargins() << QPoint(109, 101) << design
                                       << buttons;
    QTest::newRow("framed, centred with its frame")
        << QRect(0, 0, 1024, 768) << QMargins(1, 20, 1, 4) << QPoint(108, 89) << design << buttons;
    // The area starts 30 down: 30 + (738 - 590) / 2 = 104.
    QTest::newRow("a panel along the top") << QRect(0, 30, 1024, 738) << QMargins(1, 20, 1, 4) << QPoint(108, 104)
                                           << design << buttons;
    // Centred within the left screen: -1280 + (1280 - 808) / 2 and (1024 - 590) / 2 = 217.
    QTest::newRow("second screen to the left") << QRect(-1280, 0, 1280, 1024) << QMargins(1, 20, 1, 4)
                                               << QPoint(-1280 + 236, 217) << design << buttons;
    QTest::newRow("too low for the design: full height")
        << QRect(0, 0, 1024, 576) << QMargins(1, 20, 1, 4) << QPoint(108, 0) << QSize(806, 552) << buttons;
    // 1280 x 1024 at scale factor 2, framed by openbox: narrower than the
    // buttons' row, so the frame fills the screen and the command buttons
    // show their left halves.
    QTest::newRow("scaled by 2") << QRect(0, 0, 640, 512) << QMargins(1, 10, 1, 2) << QPoint(0, 0)
                                 << QSize(638, 500) << QSize(638, 80);
    // Client 700 - 4 by 400 - 22, at the area's own top-left; the minimum width shrinks to the
    // client's.
    QTest::newRow("smaller than the buttons' row, below a panel")
        << QRect(0, 24, 700, 400) << QMargins(2, 20, 2, 2) << QPoint(0, 24) << QSize(696, 378) << QSize(696, 80);
    // Less height than the frame itself gives a client height of 0, not a negative one.
    QTest::newRow("area smaller than the frame") << QRect(0, 0, 100, 10) << QMargins(1, 20, 1, 4) << QPoint(0, 0)
                                                 << QSize(98, 0) << QSize(98, 0);
  }
  // clang-format on

  void placementOnScreens() {
    QFETCH(QRect, area);
    QFETCH(QMargins, frame);
    QFETCH(QPoint, frameTopLeft);
    QFETCH(QSize, client);
    QFETCH(QSize, minimum);
    // PlaceWindow takes only the area and the frame, so each case runs without a real screen.
    const WindowPlacement placement = PlaceWindow(area, frame);
    QCOMPARE(placement.frameTopLeft, frameTopLeft);
    QCOMPARE(placement.clientSize, client);
    QCOMPARE(placement.minimumSize, minimum);
  }

  void windowKeepsTheCommandButtonsInView() {
    // 713 wide keeps btDecode's right edge (584 + 121 = 705 plus the panel's) in view; 80 high
    // keeps the panel.
    QCOMPARE(fMain->minimumSize(), QSize(713, 80));
    fMain->resize(100, 10);
    // Resizing below the minimum is clamped by Qt to the minimum.
    QCOMPARE(fMain->size(), QSize(713, 80));
    QVERIFY(fMain->rect().contains(fMain->btDecode->geometry().translated(fMain->Panel1->pos())));
  }

  // clang-format off
  void droppedFiles_data() {
    // A name is an object name looked up in the window; otherwise the text is read as x,y.
    QTest::addColumn<QString>("target");  // a control, or a point "x,y" in the window
    // A trailing '/' makes a folder, a trailing '!' names a file never written; other names are
    // written as text.
    QTest::addColumn<QStringList>("files");  // written as BMPs when named .bmp, else as text
    QTest::addColumn<bool>("taken");
    QTest::addColumn<int>("slot");           // the slot it fills, -1: none
    QTest::newRow("slot button") << "BitBtn4" << QStringList{"drop.bmp"} << true << 2;
    QTest::newRow("slot label, first column") << "Label8" << QStringList{"drop.bmp"} << true << 3;
    QTest::newRow("slot label, second column") << "Label7" << QStringList{"drop.bmp"} << true << 7;
    QTest::newRow("upper case name") << "btOpen" << QStringList{"DROP.BMP"} << true << 0;
    QTest::newRow("not named .bmp") << "btOpen" << QStringList{"drop.png"} << false << -1;
    QTest::newRow("two files") << "btOpen" << QStringList{"drop.bmp", "other.bmp"} << false << -1;
    // A folder whose name ends in .bmp is refused as a picture.
    QTest::newRow("folder named .bmp") << "btOpen" << QStringList{"folder.bmp/"} << false << -1;
    QTest::newRow("file that is gone") << "btOpen" << QStringList{"gone.bmp!"} << false << -1;
    // A container dropped on a slot button is refused, not unpacked.
    QTest::newRow("container on a slot") << "btOpen" << QStringList{"StartUpRes.dll"} << false << -1;
    QTest::newRow("picture on the pack button") << "btSave" << QStringList{"drop.bmp"} << false << -1;
    QTest::newRow("picture on the unpack button") << "btDecode" << QStringList{"drop.bmp"} << false << -1;
    QTest::newRow("picture on the panel") << "350,70" << QStringList{"drop.bmp"} << false << -1;
    QTest::newRow("picture on the view") << "400,300" << QStringList{"drop.bmp"} << false << -1;
    QTest::newRow("text, no file") << "btOpen" << QStringList{} << false << -1;
  }
  // clang-format on

  void droppedFiles() {
    QFETCH(QString, target);
    QFETCH(QStringList, files);
    QFETCH(bool, taken);
    QFETCH(int, slot);
    DragCase drag;
    for (const QString& name : files) {
      if (name.endsWith(u'/')) {
        QVERIFY(QDir().mkpath(File(name)));
      } else if (name.endsWith(u'!')) {
        // The path without its '!' is put in the drag but never written; continue skips the append
        // below.
        drag.urls << QUrl::fromLocalFile(File(name.chopped(1)));
        continue;
      } else if (name.endsWith(QStringLiteral(".bmp"), Qt::CaseInsensitive)) {
        WriteBmp(File(name), 3, 2, Busy);
      } else {
        WriteBytes(File(name), QByteArray("not a picture"));
      }
      drag.urls << QUrl::fromLocalFile(File(name));
    }
    // Only text, holding a path to a picture the test never wrote.
    if (files.isEmpty()) drag.text = File("drop.bmp");
    QPoint point;
    if (QWidget* control = fMain->findChild<QWidget*>(target)) {
      point = CentreInWindow(control);
    } else {
      // Window coordinates from the "x,y" text of the row.
      point = QPoint(target.section(u',', 0, 0).toInt(), target.section(u',', 1, 1).toInt());
    }

    QCOMPARE(DragAndDrop(fMain.get(), point, drag), taken);
    // Taken or refused, a drop opens no dialog, shows no error box and no message.
    QVERIFY(services->dialogs.empty());  // a drop never opens a dialog
    QVERIFY(services->errors.isEmpty());
    QVERIFY(services->messages.isEmpty());
    // Only the expected slot changes; every other slot keeps no file and its number as its label.
    for (int i = 0; i < kSlotCount; ++i) {
      if (i == slot) {
        QCOMPARE(fMain->SlotFiles()[i], File(files.constFirst()));
        QCOMPARE(fMain->SlotLabels[i]->text(), files.constFirst() + QStringLiteral(" -> W:3 x H:2"));
        QCOMPARE(fMain->windowTitle(), QStringLiteral("图片 - ") + File(files.constFirst()));
        QCOMPARE(fMain->Image().Pixel(2, 1), Busy(2, 1));
      } else {
        QCOMPARE(fMain->SlotFiles()[i], QString());
        QCOMPARE(fMain->SlotLabels[i]->text(), QString::number(i + 1));
      }
    }
    // The next click asks the user again: a drop answers one dialog only.
    Choose(fMain->BitBtn1, QString());
    // One dialog in the whole test, so the drop had not answered or opened one.
    QCOMPARE(services->dialogs.size(), std::size_t(1));
    QCOMPARE(fMain->Label4->text(), QStringLiteral("2:不存在"));
  }

  void droppedFileFailsAsAPickedOne() {
    WriteBytes(File("bad.bmp"), QByteArray("this is plain text, not a picture"));
    WriteBmp(File("good.bmp"), 2, 2, Busy);
    Choose(fMain->BitBtn2, File("good.bmp"));
    // The drop is taken even though the file will fail: the file is judged only once it is loaded.
    QVERIFY(DragAndDrop(fMain.get(), CentreInWindow(fMain->BitBtn2), FileDrag(File("bad.bmp"))));
    QCOMPARE(services->errors, QStringList{"Bitmap image is not valid."});
    QCOMPARE(fMain->SlotFiles()[4], File("bad.bmp"));
    // The label keeps the previous good picture's text, while the slot's file is the failed one.
    QCOMPARE(fMain->Label1->text(), QStringLiteral("good.bmp -> W:2 x H:2"));
  }

  void containerDroppedOnTheUnpackButton() {
    ContainerBytes bytes;
    bytes.Header().Image(0, 2, 1, 0xF800).Absent(1).Image(2, 1, 3, 0x0821);
    for (int i = 3; i < kSlotCount; ++i) bytes.Absent(i);
    WriteBytes(File("StartUpRes_old.dll"), bytes.bytes);
    // Dropped on the unpack button, a container unpacks without asking for a file.
    QVERIFY(DragAndDrop(fMain.get(), CentreInWindow(fMain->btDecode), FileDrag(File("StartUpRes_old.dll"))));
    QVERIFY(services->dialogs.empty());
    QVERIFY(services->errors.isEmpty());
    QCOMPARE(services->messages, QStringList{"StartUpRes.dll文件分解完成"});
    QCOMPARE(fMain->SlotFiles()[2], Slot(3));
    QCOMPARE(LabelTexts(*fMain), QStringList({"1.bmp -> W:2 x H:1", "2:不存在", "3.bmp -> W:1 x H:3", "4:不存在",
                                              "5:不存在", "6:不存在", "7:不存在", "8:不存在"}));
    // A file the container reader refuses is the unpack's own error.
    WriteBytes(File("short.dll"), QByteArray("\x08\0", 2));
    QVERIFY(DragAndDrop(fMain.get(), CentreInWindow(fMain->btDecode), FileDrag(File("short.dll"))));
    // A container too short fails with the same error as when chosen by the dialog.
    QCOMPARE(services->errors, QStringList{"Read beyond end of file."});
    // And the next click on the button asks the user again.
    Choose(fMain->btDecode, QString());
    QCOMPARE(services->dialogs.size(), std::size_t(1));
  }

  void dropsWaitWhileACommandRuns() {
    WriteBmp(File("a.bmp"), 2, 2, Busy);
    Choose(fMain->btOpen, File("a.bmp"));
    bool refusedWhileBusy = false;
    services->onPump = [this, &refusedWhileBusy] {
      // Tried once, the first time the window pumps while busy; later pumps return at once.
      if (!fMain->Slots().busy() || refusedWhileBusy) return;
      refusedWhileBusy = !DragAndDrop(fMain.get(), CentreInWindow(fMain->BitBtn7), FileDrag(File("a.bmp")));
    };
    Choose(fMain->btSave, File("out.dll"));
    // The drop was refused while the pack ran, and left slot 7 empty.
    QVERIFY(refusedWhileBusy);
    QCOMPARE(fMain->SlotFiles()[7], QString());
    QCOMPARE(services->messages, QStringList{"StartUpRes.dll文件合成完成"});
  }

  // clang-format off
  void errorReportText_data() {
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");
    // A full stop is added after a letter, a digit or a Chinese character.
    QTest::newRow("ends in a letter") << "Disk full" << "Disk full.";
    QTest::newRow("ends in a digit") << "I/O error 112" << "I/O error 112.";
    QTest::newRow("ends in a full stop") << "Cannot open file \"/a/b.bmp\". No such file."
                                         << "Cannot open file \"/a/b.bmp\". No such file.";
    // The two rows bracket '.' in character code: '/' one above it gets a full stop, '-' one below
    // gets none, as do '!', ')' and a space, all below '.'.
    QTest::newRow("ends in '/', just above '.'") << "/tmp/" << "/tmp/.";
    QTest::newRow("ends in '-', just below '.'") << "a-" << "a-";
    QTest::newRow("ends in '!'") << "Stop!" << "Stop!";
    QTest::newRow("ends in ')'") << "too large (2^26)" << "too large (2^26)";
    QTest::newRow("ends in a space") << "Bitmap image is not valid " << "Bitmap image is not valid ";
    QTest::newRow("ends in a Chinese character") << "路径不存在" << "路径不存在.";
    // An empty message stays empty: there is no last character to test.
    QTest::newRow("empty") << "" << "";
  }
  // clang-format on

  void errorReportText() {
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ErrorReportText(message), shown);
  }

  // clang-format off
  void boxes_data() {
    QTest::addColumn<bool>("error");
    QTest::addColumn<int>("icon");
    QTest::newRow("message box") << false << int(QMessageBox::NoIcon);
    QTest::newRow("error box") << true << int(QMessageBox::Critical);
  }
  // clang-format on

  void boxes() {
    QFETCH(bool, error);
    QFETCH(int, icon);
    const QString text = QStringLiteral("StartUpRes.dll文件合成完成");
    const std::unique_ptr<QMessageBox> box =
        error ? MakeErrorBox(fMain.get(), text) : MakeMessageBox(fMain.get(), text);
    QCOMPARE(int(box->icon()), icon);
    // Both boxes take the program's name as their title and offer only an Ok button.
    QCOMPARE(box->windowTitle(), QStringLiteral("Bootpane"));
    QCOMPARE(box->text(), text);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
  }

  // clang-format off
  void fileDialogOptions_data() {
    QTest::addColumn<bool>("save");
    QTest::addColumn<int>("options");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("confirmOverwrite");
    QTest::addColumn<bool>("sizable");
    using O = DialogOption;
    // The options a slot button asks for: any file name may be typed, and the dialog can be
    // resized.
    QTest::newRow("slot button") << false << int(O::HideReadOnly | O::EnableSizing) << int(QFileDialog::AnyFile)
                                 << false << true;
    // The unpack dialog accepts only a file that exists.
    QTest::newRow("unpack") << false << int(UnpackDialogRequest().options) << int(QFileDialog::ExistingFile)
                            << false << false;
    // The pack's save dialog asks before replacing a file; a save with PathMustExist alone does
    // not.
    QTest::newRow("pack") << true << int(PackDialogRequest(QString()).options) << int(QFileDialog::AnyFile)
                          << true << false;
    QTest::newRow("save without a prompt") << true << int(O::PathMustExist) << int(QFileDialog::AnyFile) << false
                                           << false;
  }
  // clang-format on

  void fileDialogOptions() {
    QFETCH(bool, save);
    QFETCH(int, options);
    QFETCH(int, fileMode);
    QFETCH(bool, confirmOverwrite);
    QFETCH(bool, sizable);
    // Filter name, pattern, preset name and options, in that order.
    const FileDialogRequest request{QStringLiteral("开机文件(*.DLL)"), QStringLiteral("StartUpRes.dll"),
                                    File("StartUpRes.dll"), DialogOptions(options)};
    QFileDialog dialog;
    // The accept mode is chosen by the test, as the window does for open and save dialogs.
    ConfigureFileDialog(dialog, request, save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    QCOMPARE(int(dialog.fileMode()), fileMode);
    QCOMPARE(!dialog.testOption(QFileDialog::DontConfirmOverwrite), confirmOverwrite);
    QCOMPARE(dialog.isSizeGripEnabled(), sizable);
    // A fixed-size dialog has equal minimum and maximum sizes; a sizable one does not.
    QCOMPARE(dialog.minimumSize() != dialog.maximumSize(), sizable);
    // The shown filter joins the name and the pattern in brackets.
    QCOMPARE(dialog.nameFilters(), QStringList{"开机文件(*.DLL) (StartUpRes.dll)"});
    // What the list shows is filtered by the pattern alone.
    const auto* model = dialog.findChild<QFileSystemModel*>();
    QVERIFY(model);
    QCOMPARE(model->nameFilters(), QStringList{"StartUpRes.dll"});
    // The preset name is selected when the dialog opens.
    QCOMPARE(dialog.selectedFiles(), QStringList{File("StartUpRes.dll")});
    QCOMPARE(dialog.defaultSuffix(), QString());  // a name typed without .dll stays as typed
  }

  // clang-format off
  void fileDialogRefusal_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("options");
    QTest::addColumn<bool>("refused");
    using O = DialogOption;
    QTest::newRow("new name in a folder that exists") << "new.dll" << int(O::PathMustExist) << false;
    QTest::newRow("folder missing, path must exist") << "none/new.dll" << int(O::PathMustExist) << true;
    // A missing folder is refused only when PathMustExist is among the options.
    QTest::newRow("folder missing, nothing asked") << "none/new.dll" << int(O::HideReadOnly) << false;
    // A read-only file is refused only under NoReadOnlyReturn; a writable or new file passes it.
    QTest::newRow("read-only file, no read-only return") << "ro.dll" << int(O::NoReadOnlyReturn) << true;
    QTest::newRow("read-only file, nothing asked") << "ro.dll" << int(O::PathMustExist) << false;
    QTest::newRow("writable file, no read-only return") << "rw.dll" << int(O::NoReadOnlyReturn) << false;
    QTest::newRow("new name, no read-only return") << "new.dll" << int(O::NoReadOnlyReturn) << false;
  }
  // clang-format on

  void fileDialogRefusal() {
    QFETCH(QString, name);
    QFETCH(int, options);
    QFETCH(bool, refused);
    WriteBytes(File("rw.dll"), QByteArray("x"));
    WriteBytes(File("ro.dll"), QByteArray("x"));
    // Read permission only, for owner and group, so the file is not writable.
    QVERIFY(QFile::setPermissions(File("ro.dll"), QFileDevice::ReadOwner | QFileDevice::ReadGroup));
    // An empty refusal means the name is accepted.
    const QString refusal = FileDialogRefusal(File(name), DialogOptions(options));
    QCOMPARE(!refusal.isEmpty(), refused);
  }
};

// Makes the application, with widgets, before any test runs, so qApp in initTestCase refers to it.
QTEST_MAIN(UiTest)
#include "ui_test.moc"
