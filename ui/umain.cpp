#include "ui/umain.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShowEvent>
#include <QStyle>
#include <QVBoxLayout>
#include <exception>

#include "slots/commands.h"
#include "ui/error_report.h"

namespace bootpane {

namespace {

constexpr QSize kClientSize{806, 566};
constexpr int kPanelHeight = 80;
constexpr QSize kSlotButtonSize{60, 25};
constexpr QSize kCommandButtonSize{121, 25};
const QColor kSilver{0xC0, 0xC0, 0xC0};  // clSilver
const QColor kWindowColour{Qt::white};   // clWindow
const QColor kWindowText{Qt::black};     // clWindowText
constexpr int kFontPixels = 12;
constexpr const char* kTagProperty = "Tag";

// The window's face first, then CJK faces a Linux desktop is likely to have,
// so the Chinese captions never fall back to boxes.
QFont WindowFont() {
  QFont font;
  font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("NSimSun"),
                    QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                    QStringLiteral("Noto Sans SC"), QStringLiteral("Droid Sans Fallback")});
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

}  // namespace

ImageView::ImageView(const WorkingImage& image, QWidget* parent) : QWidget(parent), image_(image) {}

QSize ImageView::sizeHint() const { return {kClientSize.width(), kClientSize.height() - kPanelHeight}; }

void ImageView::paintEvent(QPaintEvent*) {
  const QImage& picture = image_.image();
  if (picture.isNull()) return;
  // Integer halves truncate toward zero on both sides, so a picture one pixel
  // wider than the view loses its last column, as the device's tool shows it.
  const QPoint topLeft((width() - picture.width()) / 2, (height() - picture.height()) / 2);
  QPainter painter(this);
  painter.drawImage(topLeft, picture);
}

void ClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  QLabel::mouseReleaseEvent(event);
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) emit clicked();
}

int Tag(const QObject* control) {
  const QVariant tag = control ? control->property(kTagProperty) : QVariant();
  return tag.isValid() ? tag.toInt() : -1;
}

}  // namespace bootpane

using namespace bootpane;

TfMain::TfMain(QWidget* parent)
    : TfMain(
          [](TfMain& window) {
            return std::make_unique<QtWindowServices>(&window, window.Img, window.SlotLabels);
          },
          parent) {}

TfMain::TfMain(const ServicesFactory& makeServices, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("fMain"));
  SetUpWindow();
  CreateControls();
  SetTabOrder();
  services_ = makeServices(*this);
  Q_ASSERT(services_);
  slots_ = std::make_unique<SlotSet>(*services_, image_, files_);
  ConnectHandlers();
}

TfMain::~TfMain() = default;

void TfMain::SetUpWindow() {
  setFont(WindowFont());
  QPalette colours = palette();
  colours.setColor(QPalette::Window, kSilver);
  colours.setColor(QPalette::WindowText, kWindowText);
  setPalette(colours);
  setAutoFillBackground(true);
  const QScreen* screen = QGuiApplication::primaryScreen();
  const QRect area = screen ? screen->geometry() : QRect(QPoint(0, 0), kClientSize);
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, kClientSize, area));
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
  // A help keyword, not a hint: there is no help file, so it is what the
  // What's This help and the status tip show.
  button->setWhatsThis(SlotButtonHelp());
  button->setStatusTip(SlotButtonHelp());
  return button;
}

QPushButton* TfMain::CommandButton(const char* name, int x, int y, const QString& caption,
                                   const QString& hint) {
  auto* button = new QPushButton(caption, Panel1);
  button->setObjectName(QLatin1StringView(name));
  button->setGeometry(QRect(QPoint(x, y), kCommandButtonSize));
  button->setProperty(kTagProperty, 0);
  button->setToolTip(hint);
  return button;
}

ClickLabel* TfMain::SlotLabel(const char* name, int x, int y, int slot) {
  auto* label = new ClickLabel(QString::number(slot + 1), Panel1);
  label->setObjectName(QLatin1StringView(name));
  label->move(x, y);
  label->adjustSize();
  label->setProperty(kTagProperty, slot);
  label->setToolTip(SlotLabelHint());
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

void TfMain::btOpenClick() {
  const int slot = Tag(sender());
  if (slot < 0 || slot >= kSlotCount) return;
  Handle([this, slot] {
    const QString chosen = services_->AskOpenFileName(SlotDialogRequest());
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
