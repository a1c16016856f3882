#include "win/main_window.h"

#include <commctrl.h>
#include <commdlg.h>
#include <shellapi.h>

#include <exception>
#include <optional>
#include <vector>

#include "core/commands/pack.h"
#include "core/image_limits.h"
#include "system/windows/slot_folder.h"

namespace bootpane::win {

namespace {

// The Linux window's layout, in its pixels at 96 dots per inch.
constexpr SIZE kClientSize{806, 566};
constexpr int kPanelHeight = 80;
constexpr SIZE kSlotButtonSize{60, 25};
constexpr SIZE kCommandButtonSize{121, 25};
constexpr int kFirstLabelColumn = 280, kSecondLabelColumn = 432;
constexpr int kCommandButtonLeft = 584, kEdgeMargin = 8;
// Two pixels between a label's room and the next column or the command
// buttons, so that two texts never run together.
constexpr int kLabelGap = 2;
constexpr int kFontPixels = 12;
constexpr COLORREF kSilver = RGB(0xC0, 0xC0, 0xC0);  // clSilver

enum class ButtonRole { kSlot, kPack, kUnpack };
struct ButtonPlace {
  ButtonRole role;
  int x, y;
  int slot;
};
// In the tab order of the Linux window, which is also the order they are
// made in, so that Windows' own order (the Z order) is the same.
constexpr std::array<ButtonPlace, 10> kButtons{{
    {ButtonRole::kSlot, 8, 8, 0},        // btOpen
    {ButtonRole::kPack, 584, 8, -1},     // btSave
    {ButtonRole::kSlot, 72, 8, 1},       // BitBtn1
    {ButtonRole::kUnpack, 584, 40, -1},  // btDecode
    {ButtonRole::kSlot, 8, 40, 4},       // BitBtn2
    {ButtonRole::kSlot, 72, 40, 5},      // BitBtn3
    {ButtonRole::kSlot, 136, 8, 2},      // BitBtn4
    {ButtonRole::kSlot, 136, 40, 6},     // BitBtn5
    {ButtonRole::kSlot, 200, 8, 3},      // BitBtn6
    {ButtonRole::kSlot, 200, 40, 7},     // BitBtn7
}};
// Each slot's label: Label2, Label4, Label6, Label8 in the first column for
// slots 1 to 4, Label1, Label3, Label5, Label7 in the second for 5 to 8.
constexpr std::array<POINT, kSlotCount> kLabelPlaces{
    {{280, 8}, {280, 24}, {280, 40}, {280, 56}, {432, 8}, {432, 24}, {432, 40}, {432, 56}}};

constexpr UINT kTakeDrop = WM_APP + 1;

// The window's face, 宋体, where the system has it; otherwise a Song (Ming)
// face with its metrics, as the Linux window falls back to one.
bool HasFace(const wchar_t* face) {
  LOGFONTW wanted{};
  wanted.lfCharSet = DEFAULT_CHARSET;
  ::wcsncpy(wanted.lfFaceName, face, LF_FACESIZE - 1);
  bool found = false;
  const HDC screen = ::GetDC(nullptr);
  ::EnumFontFamiliesExW(
      screen, &wanted,
      [](const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) -> int {
        *reinterpret_cast<bool*>(found) = true;
        return 0;
      },
      LPARAM(&found), 0);
  ::ReleaseDC(nullptr, screen);
  return found;
}

HFONT WindowFont(int pixels) {
  const wchar_t* face = L"宋体";
  for (const wchar_t* candidate : {L"宋体", L"SimSun", L"AR PL UMing CN", L"NSimSun", L"WenQuanYi Micro Hei"}) {
    if (HasFace(candidate)) {
      face = candidate;
      break;
    }
  }
  return ::CreateFontW(-pixels, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                       CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, face);
}

// A label's slot from its control id, or -1.
int LabelSlot(int id) { return id >= 200 && id < 200 + kSlotCount ? id - 200 : -1; }

// Each slot shown as the unpack passes it, the busy cursor from the moment
// the container is open.
class WindowUnpackProgress final : public UnpackProgress {
 public:
  explicit WindowUnpackProgress(TfMain& window) : window_(window) {}
  ~WindowUnpackProgress() override {
    if (started_) window_.SetBusy(false);
  }
  void Started() override {
    started_ = true;
    window_.SetBusy(true);
  }
  void Reaching(int index, const std::filesystem::path& slotFile) override {
    window_.SlotFile(index) = slotFile;
    window_.ProcessPendingEvents();
  }
  void Reached(int index, const SlotReport& slot) override {
    if (slot.result == SlotResult::kRemoved) window_.SlotFile(index).clear();
    window_.ShowSlot(index);
  }

 private:
  TfMain& window_;
  bool started_ = false;
};

// Each slot shown as the pack reads it.
class WindowPackProgress final : public PackProgress {
 public:
  explicit WindowPackProgress(TfMain& window) : window_(window) {}
  ~WindowPackProgress() override {
    if (started_) window_.SetBusy(false);
  }
  void Started() override {
    started_ = true;
    window_.SetBusy(true);
  }
  void Loaded(int index, const SlotReport& slot) override {
    window_.ProcessPendingEvents();
    if (slot.picture) {
      window_.ShowLoaded(index);
    } else {
      window_.SetSlotLabel(index, MissingSlotLabel(index));
    }
    window_.ProcessPendingEvents();
  }

 private:
  TfMain& window_;
  bool started_ = false;
};

}  // namespace

TfMain* TfMain::Open(HINSTANCE instance, int show) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  windowClass.hIcon = ::LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.hbrBackground = ::CreateSolidBrush(kSilver);
  windowClass.lpszClassName = L"TfMain";
  ::RegisterClassExW(&windowClass);
  WNDCLASSEXW imageClass = windowClass;
  imageClass.lpfnWndProc = ImageProc;
  imageClass.hIcon = nullptr;
  imageClass.lpszClassName = L"TImage";
  ::RegisterClassExW(&imageClass);

  auto* main = new TfMain(instance);
  main->window_ =
      ::CreateWindowExW(WS_EX_ACCEPTFILES, L"TfMain", kTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, instance, main);
  if (!main->window_) return nullptr;
  main->dpi_ = int(::GetDpiForWindow(main->window_));
  main->CreateControls();
  main->Layout();
  main->PlaceOnScreen();
  ::ShowWindow(main->window_, show);
  ::SetFocus(main->buttons_[0].window);
  return main;
}

void TfMain::CreateControls() {
  white_ = ::CreateSolidBrush(RGB(0xFF, 0xFF, 0xFF));
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const ButtonPlace& place = kButtons[i];
    const std::wstring caption = place.role == ButtonRole::kSlot   ? SlotButtonCaption(place.slot)
                                 : place.role == ButtonRole::kPack ? kPackCaption
                                                                   : kUnpackCaption;
    buttons_[i] = {::CreateWindowExW(0, WC_BUTTONW, caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
                                     0, 0, 0, 0, window_, HMENU(INT_PTR(kFirstButton + i)), instance_, nullptr),
                   place.slot};
  }
  // After the buttons, so that they lie beneath them: nothing of a label
  // ever takes a button's clicks.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    labelTexts_[std::size_t(slot)] = std::to_wstring(slot + 1);
    labels_[std::size_t(slot)] = ::CreateWindowExW(0, WC_STATICW, labelTexts_[std::size_t(slot)].c_str(),
                                                   WS_CHILD | WS_VISIBLE | SS_OWNERDRAW | SS_NOTIFY, 0, 0, 0, 0,
                                                   window_, HMENU(INT_PTR(kFirstLabel + slot)), instance_, nullptr);
  }
  image_view_ = ::CreateWindowExW(0, L"TImage", L"", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, window_, HMENU(INT_PTR(kImage)),
                                  instance_, this);
  CreateTooltips();
}

void TfMain::CreateTooltips() {
  tooltips_ =
      ::CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, CW_USEDEFAULT,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, window_, nullptr, instance_, nullptr);
  // Lines break where the text breaks them: a shortened label's whole text
  // above its hint.
  ::SendMessageW(tooltips_, TTM_SETMAXTIPWIDTH, 0, 1000);
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    if (kButtons[i].role == ButtonRole::kPack) AddTooltip(buttons_[i].window, kPackHint);
    if (kButtons[i].role == ButtonRole::kUnpack) AddTooltip(buttons_[i].window, kUnpackHint);
  }
  for (HWND label : labels_) AddTooltip(label, kSlotLabelHint);
}

void TfMain::AddTooltip(HWND control, const std::wstring& text) {
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  tool.hwnd = window_;
  tool.uId = UINT_PTR(control);
  tool.lpszText = const_cast<wchar_t*>(text.c_str());
  ::SendMessageW(tooltips_, TTM_ADDTOOLW, 0, LPARAM(&tool));
}

void TfMain::Layout() {
  if (font_) ::DeleteObject(font_);
  font_ = WindowFont(Scaled(kFontPixels));
  for (std::size_t i = 0; i < kButtons.size(); ++i) {
    const ButtonPlace& place = kButtons[i];
    const SIZE size = place.role == ButtonRole::kSlot ? kSlotButtonSize : kCommandButtonSize;
    ::SendMessageW(buttons_[i].window, WM_SETFONT, WPARAM(font_), FALSE);
    ::MoveWindow(buttons_[i].window, Scaled(place.x), Scaled(place.y), Scaled(size.cx), Scaled(size.cy), TRUE);
  }
  for (int slot = 0; slot < kSlotCount; ++slot) {
    ::SendMessageW(labels_[std::size_t(slot)], WM_SETFONT, WPARAM(font_), FALSE);
    SizeLabel(slot);
  }
  RECT client;
  ::GetClientRect(window_, &client);
  ::MoveWindow(image_view_, 0, Scaled(kPanelHeight), client.right, std::max(0L, client.bottom - Scaled(kPanelHeight)),
               TRUE);
}

void TfMain::PlaceOnScreen() {
  RECT area;
  ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  RECT frame{0, 0, Scaled(kClientSize.cx), Scaled(kClientSize.cy)};
  ::AdjustWindowRectExForDpi(&frame, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_ACCEPTFILES, UINT(dpi_));
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  // A frame larger than the area sticks out to the right and below, so that
  // the title bar stays within reach.
  const int left = std::max(area.left, area.left + (area.right - area.left - width) / 2);
  const int top = std::max(area.top, area.top + (area.bottom - area.top - height) / 2);
  ::SetWindowPos(window_, nullptr, left, top, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TfMain::TextWidth(std::wstring_view text) const {
  const HDC dc = ::GetDC(window_);
  const HGDIOBJ old = ::SelectObject(dc, font_);
  SIZE size{};
  ::GetTextExtentPoint32W(dc, text.data(), int(text.size()), &size);
  ::SelectObject(dc, old);
  ::ReleaseDC(window_, dc);
  return size.cx;
}

// A label is as wide as its text, up to its room: the next column or the
// command buttons.
void TfMain::SizeLabel(int slot) {
  const POINT place = kLabelPlaces[std::size_t(slot)];
  const int next = place.x == kFirstLabelColumn ? kSecondLabelColumn : kCommandButtonLeft;
  const HDC dc = ::GetDC(window_);
  const HGDIOBJ old = ::SelectObject(dc, font_);
  TEXTMETRICW metrics{};
  ::GetTextMetricsW(dc, &metrics);
  ::SelectObject(dc, old);
  ::ReleaseDC(window_, dc);
  const int width = std::min(TextWidth(LabelText(slot)), Scaled(next - place.x - kLabelGap));
  ::MoveWindow(labels_[std::size_t(slot)], Scaled(place.x), Scaled(place.y), width, metrics.tmHeight, TRUE);
}

std::wstring TfMain::LabelText(int slot) const { return labelTexts_[std::size_t(slot)]; }

std::wstring TfMain::ShownLabelText(int slot) const {
  RECT room;
  ::GetClientRect(labels_[std::size_t(slot)], &room);
  return ShortenedSlotLabel(
      LabelText(slot), [this](std::wstring_view text) { return TextWidth(text); }, room.right);
}

void TfMain::SetSlotLabel(int slot, const std::wstring& text) {
  if (slot < 0 || slot >= kSlotCount) return;
  const HWND label = labels_[std::size_t(slot)];
  labelTexts_[std::size_t(slot)] = text;
  ::SetWindowTextW(label, text.c_str());
  SizeLabel(slot);
  // While the label is shortened its hint shows the whole text too.
  const std::wstring hint = ShownLabelText(slot) == text ? kSlotLabelHint : text + L"\n" + kSlotLabelHint;
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof tool;
  tool.hwnd = window_;
  tool.uId = UINT_PTR(label);
  tool.lpszText = const_cast<wchar_t*>(hint.c_str());
  ::SendMessageW(tooltips_, TTM_UPDATETIPTEXTW, 0, LPARAM(&tool));
  ::InvalidateRect(label, nullptr, TRUE);
}

void TfMain::DrawLabel(const DRAWITEMSTRUCT& item) {
  const int slot = LabelSlot(int(item.CtlID));
  if (slot < 0) return;
  ::FillRect(item.hDC, &item.rcItem, white_);
  const HGDIOBJ old = ::SelectObject(item.hDC, font_);
  ::SetBkMode(item.hDC, TRANSPARENT);
  ::SetTextColor(item.hDC, RGB(0, 0, 0));
  const std::wstring shown = ShownLabelText(slot);
  RECT room = item.rcItem;
  ::DrawTextW(item.hDC, shown.c_str(), int(shown.size()), &room, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  ::SelectObject(item.hDC, old);
}

// The panel: white with a panel's raised bevel, the full width at the top.
void TfMain::PaintPanel() {
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(window_, &paint);
  RECT client;
  ::GetClientRect(window_, &client);
  RECT panel{0, 0, client.right, Scaled(kPanelHeight)};
  ::FillRect(dc, &panel, white_);
  ::DrawEdge(dc, &panel, BDR_RAISEDINNER, BF_RECT);
  ::EndPaint(window_, &paint);
}

// The working image at its own size, centred; a picture larger than the view
// is cropped around its centre (halves truncated toward zero on both sides,
// as on Linux).
void TfMain::PaintImage(HWND view) {
  PAINTSTRUCT paint;
  const HDC dc = ::BeginPaint(view, &paint);
  const Picture& picture = image_.picture();
  if (!picture.empty()) {
    RECT room;
    ::GetClientRect(view, &room);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = picture.width();
    info.bmiHeader.biHeight = -picture.height();  // top row first, as the picture holds them
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;  // 0xffRRGGBB is the B, G, R, x of a 32-bit DIB
    info.bmiHeader.biCompression = BI_RGB;
    const int left = (room.right - picture.width()) / 2, top = (room.bottom - picture.height()) / 2;
    ::SetDIBitsToDevice(dc, left, top, DWORD(picture.width()), DWORD(picture.height()), 0, 0, 0, UINT(picture.height()),
                        picture.pixels(), &info, DIB_RGB_COLORS);
  }
  ::EndPaint(view, &paint);
}

LRESULT CALLBACK TfMain::ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    ::SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
  }
  auto* main = reinterpret_cast<TfMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (message == WM_PAINT && main) {
    main->PaintImage(window);
    return 0;
  }
  return ::DefWindowProcW(window, message, wParam, lParam);
}

LRESULT CALLBACK TfMain::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) {
    auto* main = static_cast<TfMain*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    main->window_ = window;
    ::SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(main));
  }
  auto* main = reinterpret_cast<TfMain*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!main || !main->image_view_) return ::DefWindowProcW(window, message, wParam, lParam);
  return main->Handle(message, wParam, lParam);
}

LRESULT TfMain::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED || HIWORD(wParam) == STN_CLICKED) Command(LOWORD(wParam));
      return 0;
    case WM_DRAWITEM: DrawLabel(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam)); return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC: return LRESULT(white_);  // the panel's white around the controls
    case WM_PAINT: PaintPanel(); return 0;
    case WM_SIZE: Layout(); return 0;
    case WM_GETMINMAXINFO: {
      // Both command buttons and as wide a margin right of them as left of
      // the slot buttons; the picture may shrink to nothing.
      RECT minimum{0, 0, Scaled(kCommandButtonLeft + kCommandButtonSize.cx + kEdgeMargin), Scaled(kPanelHeight)};
      ::AdjustWindowRectExForDpi(&minimum, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_ACCEPTFILES, UINT(dpi_));
      auto* limits = reinterpret_cast<MINMAXINFO*>(lParam);
      limits->ptMinTrackSize = {minimum.right - minimum.left, minimum.bottom - minimum.top};
      return 0;
    }
    case WM_DPICHANGED: {
      dpi_ = HIWORD(wParam);
      const RECT* suggested = reinterpret_cast<const RECT*>(lParam);
      ::SetWindowPos(window_, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
      Layout();
      return 0;
    }
    case WM_SETCURSOR:
      if (!waitCursor_) break;
      ::SetCursor(::LoadCursorW(nullptr, IDC_WAIT));
      return TRUE;
    case WM_ACTIVATE:
      // The focus comes back to the control that had it, as in a dialog, once
      // a file dialog or a box closes.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (const HWND focus = ::GetFocus(); focus && ::IsChild(window_, focus)) lastFocus_ = focus;
        return 0;
      }
      break;
    case WM_SETFOCUS: ::SetFocus(lastFocus_ ? lastFocus_ : buttons_[0].window); return 0;
    case WM_DROPFILES: TakeDrop(HDROP(wParam)); return 0;
    case WM_DESTROY: ::PostQuitMessage(0); return 0;
  }
  return ::DefWindowProcW(window_, message, wParam, lParam);
}

bool TfMain::PressFocusedButton() {
  const HWND focus = ::GetFocus();
  for (const Control& button : buttons_) {
    if (button.window == focus) {
      ::SendMessageW(focus, BM_CLICK, 0, 0);
      return true;
    }
  }
  return false;
}

int TfMain::Run() {
  MSG message;
  while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Return presses the focused button, as Space does.
    if (message.message == WM_KEYDOWN && message.wParam == VK_RETURN && PressFocusedButton()) continue;
    if (::IsDialogMessageW(window_, &message)) continue;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
  }
  return int(message.wParam);
}

template <typename Work>
void TfMain::Guarded(Work work) {
  // Messages run while a command works (it repaints between slots); a click
  // that slips through then must not touch the slots or the picture.
  if (busy_) return;
  try {
    work();
  } catch (const std::exception& e) {
    ShowMessage(ErrorReportText(WideOf(e.what())), MB_ICONERROR);
  } catch (...) {
    ShowMessage(ErrorReportText(L"Unknown error"), MB_ICONERROR);
  }
}

void TfMain::Command(int id) {
  if (const int slot = LabelSlot(id); slot >= 0) {
    Guarded([this, slot] { ShowSlot(slot); });
    return;
  }
  const int index = id - kFirstButton;
  if (index < 0 || index >= int(kButtons.size())) return;
  switch (kButtons[std::size_t(index)].role) {
    case ButtonRole::kSlot: OpenSlot(kButtons[std::size_t(index)].slot); break;
    case ButtonRole::kPack: Guarded([this] { Pack(); }); break;
    case ButtonRole::kUnpack: Guarded([this] { Unpack(); }); break;
  }
}

void TfMain::OpenSlot(int slot) {
  Guarded([this, slot] {
    const std::wstring chosen = AskFileName(SlotDialogRequest(), false);
    if (!chosen.empty()) SlotFile(slot) = chosen;
    // A cancelled dialog shows the slot's current file again, or marks it
    // missing.
    ShowSlot(slot);
  });
}

bool TfMain::HasFile(int slot) { return !SlotFile(slot).empty() && files_.Exists(SlotFile(slot)); }

bool TfMain::ShowSlot(int slot) {
  if (slot < 0 || slot >= kSlotCount) return false;
  if (!HasFile(slot)) {
    SetSlotLabel(slot, MissingSlotLabel(slot));
    return false;
  }
  try {
    image_.LoadFromFile(SlotFile(slot), files_);
  } catch (const ImageSizeError& e) {
    CheckImageSize(e.width(), e.height(), slot);  // the same refusal, its slot named
  }
  ProcessPendingEvents();
  ShowLoaded(slot);
  return true;
}

void TfMain::ShowLoaded(int slot) {
  SetCaption(LoadedSlotCaption(SlotFile(slot)));
  SetSlotLabel(slot, LoadedSlotLabel(SlotFile(slot), image_.Width(), image_.Height()));
}

void TfMain::Unpack() {
  const std::wstring path = AskFileName(UnpackDialogRequest(), false);
  if (!path.empty()) UnpackFile(path);
}

void TfMain::UnpackFile(const std::filesystem::path& container) {
  if (!files_.Exists(container)) return;
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  WindowUnpackProgress progress(*this);
  const UnpackRequest request{container, [] { return MakeSlotFolder(); }};
  bootpane::Unpack(request, {files_, image_, nullptr}, progress);
  ShowMessage(kUnpackDoneText, 0);
}

void TfMain::Pack() {
  const std::wstring path = AskFileName(PackDialogRequest(SlotFile(0)), true);
  if (path.empty()) return;
  busy_ = true;
  struct Idle {
    bool& busy;
    ~Idle() { busy = false; }
  } idle{busy_};
  PackRequest request{path, {}};
  for (int slot = 0; slot < kSlotCount; ++slot) request.slotFiles[std::size_t(slot)] = SlotFile(slot);
  WindowPackProgress progress(*this);
  bootpane::Pack(request, {files_, image_, nullptr}, progress);
  ShowMessage(kPackDoneText, 0);
}

// A file dropped on a slot's button or label goes down the road of a file
// picked in its dialog; a container dropped on 分解 StartUpRes is unpacked.
// Taken once the drop is over, so that the program it came from does not
// wait for an error box or the unpack's message.
void TfMain::TakeDrop(HDROP drop) {
  POINT at{};
  ::DragQueryPoint(drop, &at);
  std::filesystem::path file;
  if (::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) == 1) {
    std::vector<wchar_t> name(::DragQueryFileW(drop, 0, nullptr, 0) + 1);
    ::DragQueryFileW(drop, 0, name.data(), UINT(name.size()));
    file = name.data();
  }
  ::DragFinish(drop);
  if (file.empty() || busy_ || !files_.Exists(file)) return;
  const HWND control = ::ChildWindowFromPointEx(window_, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
  const int id = control ? ::GetDlgCtrlID(control) : 0;
  const int index = id - kFirstButton;
  const bool onButton = index >= 0 && index < int(kButtons.size());
  if (onButton && kButtons[std::size_t(index)].role == ButtonRole::kUnpack) {
    if (MatchesPattern(file, L"*.dll")) Guarded([this, file] { UnpackFile(file); });
    return;
  }
  const int slot = onButton ? kButtons[std::size_t(index)].slot : LabelSlot(id);
  if (slot < 0 || !MatchesPattern(file, SlotDialogRequest().filterPattern)) return;
  Guarded([this, slot, file] {
    SlotFile(slot) = file;
    ShowSlot(slot);
  });
}

std::wstring TfMain::AskFileName(const FileDialogRequest& request, bool save) {
  std::wstring filter = request.filterName + L'\0' + request.filterPattern + L'\0' + L'\0';
  std::vector<wchar_t> name(32768, L'\0');
  request.initialName.copy(name.data(), std::min(request.initialName.size(), name.size() - 1));
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = window_;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = DWORD(name.size());
  dialog.Flags = request.flags | OFN_EXPLORER | OFN_LONGNAMES;
  const BOOL chosen = save ? ::GetSaveFileNameW(&dialog) : ::GetOpenFileNameW(&dialog);
  return chosen ? std::wstring(name.data()) : std::wstring();
}

void TfMain::ShowMessage(const std::wstring& text, UINT icon) {
  ::MessageBoxW(window_, text.c_str(), kTitle, MB_OK | icon);
}

void TfMain::SetBusy(bool busy) {
  waitCursor_ = busy;
  ::SetCursor(::LoadCursorW(nullptr, busy ? IDC_WAIT : IDC_ARROW));
}

// Repaints and messages sent by the system run; clicks and keys wait, so no
// second command can start while one is half done.
void TfMain::ProcessPendingEvents() {
  ::InvalidateRect(image_view_, nullptr, FALSE);
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE | PM_QS_PAINT | PM_QS_SENDMESSAGE)) {
    ::DispatchMessageW(&message);
  }
}

}  // namespace bootpane::win
