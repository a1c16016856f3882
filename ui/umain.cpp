#include "ui/umain.h"

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QToolTip>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>

#include "slots/commands.h"
#include "ui/error_report.h"
#include "qt/picture_image.h"

namespace bootpane {

namespace {

constexpr QSize kClientSize{806, 566};
constexpr int kPanelHeight = 80;
constexpr QSize kSlotButtonSize{60, 25};
constexpr QSize kCommandButtonSize{121, 25};
constexpr int kFirstLabelColumn = 280, kSecondLabelColumn = 432;
constexpr int kCommandButtonLeft = 584, kEdgeMargin = 8;  // btOpen's distance from the left edge
// The panel with both command buttons and as wide a margin right of them as
// left of the slot buttons; the image view may shrink to nothing.
constexpr QSize kMinimumClientSize{kCommandButtonLeft + kCommandButtonSize.width() + kEdgeMargin, kPanelHeight};
const QColor kSilver{0xC0, 0xC0, 0xC0};  // clSilver
const QColor kWindowColour{Qt::white};   // clWindow
const QColor kWindowText{Qt::black};     // clWindowText
constexpr int kFontPixels = 12;
// Two pixels between a label's room and the next column or the command
// buttons, so that two texts never run together; no more, so that
// "boot.bmp -> W:800 x H:480" (150 pixels) still shows whole.
constexpr int kLabelGap = 2;
constexpr const char* kTagProperty = "Tag";

// The window's face first, then a Song (Ming) face with its metrics (Latin
// characters 6 pixels wide, lines 12 high, as the layout's spacing expects),
// then CJK faces a Linux desktop is likely to have, so the Chinese captions
// never fall back to boxes.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("AR PL UMing CN"), QStringLiteral("SimSun"),
                    QStringLiteral("NSimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                    QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Sans SC"),
                    QStringLiteral("Droid Sans Fallback")});
  font.setPixelSize(kFontPixels);
  return font;
}

QString SlotButtonHelp() { return QStringLiteral("打开一个BMP文件作为指定场合的背景图"); }
QString SlotLabelHint() { return QStringLiteral("点击:显示此bmp文件"); }
QString PackHint() { return QStringLiteral("将当前指定的bmp文件合成StartUpRes.dll到指定目录"); }
QString UnpackHint() { return QStringLiteral("分解StartUpRes.dll到本程序目录下的1/2/3/4.bmp"); }

FileDialogRequest SlotDialogRequest() {
  return {QStringLiteral("BMP文件(*.bmp)"), QStringLiteral("*.bmp"), QString(),
          DialogOption::HideReadOnly | DialogOption::EnableSizing};
}

// What 分解 StartUpRes takes when dropped: the "开机文件(*.DLL)" its dialog
// names, whatever the file was renamed to (StartUpRes_old.dll). A picture
// dropped there by mistake is refused rather than read as a container.
QString ContainerDropPattern() { return QStringLiteral("*.dll"); }

}  // namespace

ImageView::ImageView(const WorkingImage& image, QWidget* parent) : QWidget(parent), image_(image) {}

QSize ImageView::sizeHint() const { return {kClientSize.width(), kClientSize.height() - kPanelHeight}; }

void ImageView::paintEvent(QPaintEvent*) {
  const QImage picture = ImageOf(image_.picture());
  if (picture.isNull()) return;
  // Integer halves truncate toward zero on both sides, so a picture one pixel
  // wider than the view loses its last column.
  const QPoint topLeft((width() - picture.width()) / 2, (height() - picture.height()) / 2);
  QPainter painter(this);
  painter.drawImage(topLeft, picture);
}

QString ElidedSlotLabel(const QString& text, const QFontMetrics& metrics, int width) {
  if (metrics.horizontalAdvance(text) <= width) return text;
  const qsizetype split = text.lastIndexOf(QStringLiteral(" -> "));
  if (split <= 0) return metrics.elidedText(text, Qt::ElideRight, width);
  const QString size = text.mid(split);
  if (metrics.horizontalAdvance(size) > width) return metrics.elidedText(text, Qt::ElideRight, width);
  return metrics.elidedText(text.left(split), Qt::ElideMiddle, std::max(0, width - metrics.horizontalAdvance(size))) +
         size;
}

int LabelLineHeight(const QFontMetrics& metrics) {
  return std::max(metrics.height(), metrics.ascent() + metrics.tightBoundingRect(QStringLiteral("_")).bottom() + 1);
}

QSize ClickLabel::sizeHint() const {
  const QMargins margins = contentsMargins();
  return {fontMetrics().horizontalAdvance(text()) + margins.left() + margins.right(),
          LabelLineHeight(fontMetrics()) + margins.top() + margins.bottom()};
}

QString ClickLabel::ToolTipText() const {
  if (ShownText() == text()) return toolTip();
  return toolTip().isEmpty() ? text() : text() + u'\n' + toolTip();
}

void ClickLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  style()->drawItemText(&painter, contentsRect(), int(Qt::AlignLeft | Qt::AlignTop), palette(), isEnabled(),
                        ShownText(), foregroundRole());
}

bool ClickLabel::event(QEvent* event) {
  if (event->type() != QEvent::ToolTip) return QLabel::event(event);
  QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), ToolTipText(), this);
  return true;
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

int Tag(const QObject* control) {
  const QVariant tag = control ? control->property(kTagProperty) : QVariant();
  return tag.isValid() ? tag.toInt() : -1;
}

WindowPlacement PlaceWindow(const QRect& area, const QMargins& frame) {
  const QSize room = area.size().shrunkBy(frame).expandedTo(QSize(0, 0));
  const QSize minimum = kMinimumClientSize.boundedTo(room);
  const QSize client = kClientSize.boundedTo(room).expandedTo(minimum);
  const QRect centred = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, client.grownBy(frame), area);
  // A frame larger than the area (a screen smaller than the minimum) sticks
  // out to the right and below, so that the title bar stays within reach.
  const QPoint topLeft(std::max(centred.left(), area.left()), std::max(centred.top(), area.top()));
  return {topLeft, client, minimum};
}

QString DroppedFile(const QMimeData* data, const QString& pattern) {
  if (!data || !data->hasUrls()) return {};
  const QList<QUrl> urls = data->urls();
  if (urls.size() != 1 || !urls.constFirst().isLocalFile()) return {};
  const QFileInfo file(urls.constFirst().toLocalFile());
  if (!file.isFile() || !QDir::match(pattern, file.fileName())) return {};
  return file.filePath();
}

QString DroppedFileServices::AskOpenFileName(const FileDialogRequest& request) {
  if (!answer_) return window_.AskOpenFileName(request);
  // One dialog only: a command that asked again would ask the user.
  const QString path = *answer_;
  answer_.reset();
  return path;
}

}  // namespace bootpane

using namespace bootpane;

TfMain::TfMain(QWidget* parent)
    : TfMain([](TfMain& window) { return std::make_unique<QtWindowServices>(&window, window.Img, window.SlotLabels); },
             parent) {}

TfMain::TfMain(const ServicesFactory& makeServices, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fMain"));
  SetUpWindow();
  CreateControls();
  SetTabOrder();
  services_ = makeServices(*this);
  Q_ASSERT(services_);
  commandServices_ = std::make_unique<DroppedFileServices>(*services_);
  slots_ = std::make_unique<SlotSet>(*commandServices_, image_, files_, &threads_);
  ConnectHandlers();
  setAcceptDrops(true);
}

TfMain::~TfMain() = default;

void TfMain::SetUpWindow() {
  setFont(WindowFont());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kSilver);
  colours.setColor(QPalette::WindowText, kWindowText);
  setPalette(colours);
  setAutoFillBackground(true);
  PlaceOnScreen();
}

QMargins TfMain::FrameMargins() const {
  const QRect frame = frameGeometry(), client = geometry();
  return {client.left() - frame.left(), client.top() - frame.top(), frame.right() - client.right(),
          frame.bottom() - client.bottom()};
}

void TfMain::PlaceOnScreen() {
  const QScreen* screen = this->screen();
  const QRect area = screen ? screen->availableGeometry() : QRect(QPoint(0, 0), kClientSize);
  // Before the window is on screen its frame is not known; it counts as none
  // until the window manager has framed the window (moveEvent).
  const QMargins frame = FrameMargins();
  const WindowPlacement placement = PlaceWindow(area, frame);
  setMinimumSize(placement.minimumSize);
  resize(placement.clientSize);
  move(placement.frameTopLeft);  // a window's position is its frame's
  placedWithFrame_ = frame;
}

void TfMain::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  // The first move once shown is the window manager putting its frame
  // around the window: place it again with that frame, once.
  if (!isVisible() || !placedWithFrame_ || FrameMargins() == *placedWithFrame_) return;
  PlaceOnScreen();
  placedWithFrame_.reset();
}

void TfMain::CreateControls() {
  Img = new ImageView(image_, this);
  Img->setObjectName(QStringLiteral("Img"));
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFixedHeight(kPanelHeight);
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);  // a panel's usual bevel
  QPalette white = Panel1->palette();
  white.setColor(QPalette::Window, kWindowColour);
  Panel1->setPalette(white);
  Panel1->setAutoFillBackground(true);

  // The panel keeps the full width at the top whatever the window's size; the
  // image view takes the rest.
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window may be made as small as the user likes; the panel is then
  // cut off rather than the window held at the panel's size.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  layout->addWidget(Panel1);
  layout->addWidget(Img, 1);

  // Slot buttons in two rows of four, slot labels in two columns of four.
  btOpen = SlotButton("btOpen", 8, 8, 0);
  btSave = CommandButton("btSave", 584, 8, QStringLiteral("合成 StartUpRes"), PackHint());
  Label1 = SlotLabel("Label1", 432, 8, 4);
  Label2 = SlotLabel("Label2", 280, 8, 0);
  BitBtn1 = SlotButton("BitBtn1", 72, 8, 1);
  Label3 = SlotLabel("Label3", 432, 24, 5);
  Label4 = SlotLabel("Label4", 280, 24, 1);
  btDecode = CommandButton("btDecode", 584, 40, QStringLiteral("分解 StartUpRes"), UnpackHint());
  BitBtn2 = SlotButton("BitBtn2", 8, 40, 4);
  BitBtn3 = SlotButton("BitBtn3", 72, 40, 5);
  Label5 = SlotLabel("Label5", 432, 40, 6);
  Label6 = SlotLabel("Label6", 280, 40, 2);
  Label7 = SlotLabel("Label7", 432, 56, 7);
  Label8 = SlotLabel("Label8", 280, 56, 3);
  BitBtn4 = SlotButton("BitBtn4", 136, 8, 2);
  BitBtn5 = SlotButton("BitBtn5", 136, 40, 6);
  BitBtn6 = SlotButton("BitBtn6", 200, 8, 3);
  BitBtn7 = SlotButton("BitBtn7", 200, 40, 7);
}

QPushButton* TfMain::SlotButton(const char* name, int x, int y, int slot) {
  auto* button = new QPushButton(QStringLiteral("指定BMP") + QString::number(slot + 1), Panel1);
  button->setObjectName(QLatin1StringView(name));
  button->setGeometry(QRect(QPoint(x, y), kSlotButtonSize));
  button->setProperty(kTagProperty, slot);
  // Return and Enter press the focused button, as Space does.
  button->setAutoDefault(true);
  button->setAccessibleDescription(SlotButtonHelp());
  // A help keyword, not a hint: there is no help file, so it is what the
  // What's This help and the status tip show.
  button->setWhatsThis(SlotButtonHelp());
  button->setStatusTip(SlotButtonHelp());
  return button;
}

QPushButton* TfMain::CommandButton(const char* name, int x, int y, const QString& caption, const QString& hint) {
  auto* button = new QPushButton(caption, Panel1);
  button->setObjectName(QLatin1StringView(name));
  button->setGeometry(QRect(QPoint(x, y), kCommandButtonSize));
  button->setProperty(kTagProperty, 0);
  button->setAutoDefault(true);
  button->setToolTip(hint);
  button->setAccessibleDescription(hint);
  return button;
}

ClickLabel* TfMain::SlotLabel(const char* name, int x, int y, int slot) {
  auto* label = new ClickLabel(QString::number(slot + 1), Panel1);
  label->setObjectName(QLatin1StringView(name));
  label->move(x, y);
  // A long text is shortened to the label's room, up to the next column or
  // the command buttons (ClickLabel); its accessible name stays the whole text.
  const int next = x == kFirstLabelColumn ? kSecondLabelColumn : kCommandButtonLeft;
  label->setMaximumWidth(next - x - kLabelGap);
  label->adjustSize();
  label->setProperty(kTagProperty, slot);
  label->setToolTip(SlotLabelHint());
  label->setAccessibleDescription(SlotLabelHint());
  // Beneath the buttons all the same, so that nothing of a label ever takes
  // a button's clicks.
  label->lower();
  return label;
}

void TfMain::SetTabOrder() {
  const std::array<QWidget*, 10> order = {btOpen,  btSave,  BitBtn1, btDecode, BitBtn2,
                                          BitBtn3, BitBtn4, BitBtn5, BitBtn6,  BitBtn7};
  for (std::size_t i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

void TfMain::ConnectHandlers() {
  for (QPushButton* button : {btOpen, BitBtn1, BitBtn4, BitBtn6, BitBtn2, BitBtn3, BitBtn5, BitBtn7}) {
    connect(button, &QPushButton::clicked, this, &TfMain::btOpenClick);
  }
  for (ClickLabel* label : {Label2, Label4, Label6, Label8, Label1, Label3, Label5, Label7}) {
    connect(label, &ClickLabel::clicked, this, &TfMain::ShowClick);
  }
  connect(btSave, &QPushButton::clicked, this, &TfMain::btSaveClick);
  connect(btDecode, &QPushButton::clicked, this, &TfMain::btDecodeClick);
}

template <typename Work>
void TfMain::Handle(Work work) {
  // Events run while a command works (it repaints between slots); a click
  // that slips through then must not touch the slots or the picture.
  if (slots_->busy()) return;
  try {
    work();
  } catch (const std::exception& e) {
    services_->ShowError(ErrorReportText(QString::fromUtf8(e.what())));
  } catch (...) {
    services_->ShowError(ErrorReportText(QStringLiteral("Unknown error")));
  }
}

void TfMain::btSaveClick() {
  Handle([this] { PackCommand(*slots_); });
}

void TfMain::btOpenClick() { OpenSlot(Tag(sender())); }

void TfMain::OpenSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return;
  Handle([this, slot] {
    const QString chosen = commandServices_->AskOpenFileName(SlotDialogRequest());
    if (!chosen.isEmpty()) slots_->SlotFiles[slot] = chosen;
    // A cancelled dialog shows the slot's current file again, or marks it
    // missing.
    slots_->ShowSlot(slot);
  });
}

void TfMain::ShowClick() {
  const int slot = Tag(sender());
  Handle([this, slot] { slots_->ShowSlot(slot); });
}

void TfMain::btDecodeClick() {
  Handle([this] { UnpackCommand(*slots_); });
}

void TfMain::UnpackFile(const QString& path) {
  const DroppedFileServices::Answer picked(*commandServices_, path);
  btDecodeClick();
}

void TfMain::FormShow() {
  setWindowTitle(QCoreApplication::applicationName());
  SlotLabels = {Label2, Label4, Label6, Label8, Label1, Label3, Label5, Label7};
}

void TfMain::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // A spontaneous show is the window coming back from being minimised; only
  // the window being shown counts.
  if (!event->spontaneous()) FormShow();
}

int TfMain::SlotOf(const QWidget* control) const {
  const bool slotControl = qobject_cast<const ClickLabel*>(control) ||
                           (qobject_cast<const QPushButton*>(control) && control != btSave && control != btDecode);
  return slotControl ? Tag(control) : -1;
}

TfMain::Drop TfMain::DropAt(const QPoint& pos, const QMimeData* data) const {
  if (slots_->busy()) return {};
  const QWidget* control = childAt(pos);
  if (control == btDecode) return {DroppedFile(data, ContainerDropPattern()), -1, true};
  const int slot = SlotOf(control);
  if (slot < 0) return {};
  return {DroppedFile(data, SlotDialogRequest().filterPattern), slot, false};
}

void TfMain::AnswerDrag(QDragMoveEvent& event) const {
  // Copy only: the dropped file stays where it is, as a picked one does.
  if (event.possibleActions().testFlag(Qt::CopyAction) &&
      !DropAt(event.position().toPoint(), event.mimeData()).path.isEmpty()) {
    event.setDropAction(Qt::CopyAction);
    event.accept();
  } else {
    event.ignore();  // the no-drop cursor
  }
}

void TfMain::dragEnterEvent(QDragEnterEvent* event) {
  // A refused enter means no moves follow, so the window takes any drag
  // that could be dropped somewhere in it; each move then answers for the
  // control under the pointer (the first comes at once, at the same place).
  const QMimeData* data = event->mimeData();
  const bool droppable = !DroppedFile(data, SlotDialogRequest().filterPattern).isEmpty() ||
                         !DroppedFile(data, ContainerDropPattern()).isEmpty();
  if (droppable && !slots_->busy() && event->possibleActions().testFlag(Qt::CopyAction)) {
    event->setDropAction(Qt::CopyAction);
    event->accept();
  } else {
    event->ignore();
  }
}

void TfMain::dragMoveEvent(QDragMoveEvent* event) { AnswerDrag(*event); }

void TfMain::dropEvent(QDropEvent* event) {
  const Drop drop = DropAt(event->position().toPoint(), event->mimeData());
  if (drop.path.isEmpty() || !event->possibleActions().testFlag(Qt::CopyAction)) {
    event->ignore();
    return;
  }
  event->setDropAction(Qt::CopyAction);
  event->accept();
  // Taken once the drop is over: an error box or the unpack's message waits
  // for the user, and the program the file came from must not wait with it.
  QMetaObject::invokeMethod(
      this, [this, drop] { TakeDrop(drop); }, Qt::QueuedConnection);
}

void TfMain::TakeDrop(const Drop& drop) {
  if (drop.unpack) {
    UnpackFile(drop.path);
  } else {
    const DroppedFileServices::Answer picked(*commandServices_, drop.path);
    OpenSlot(drop.slot);
  }
}
