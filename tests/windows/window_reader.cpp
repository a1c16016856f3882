// Reads bootpane.exe's windows back as a person sees them, for the window's
// test under wine: every visible top-level window of the process that owns
// the window of class TfMain (the main window first, then its dialogs and
// boxes), each with the controls inside it. One line each, tab-separated,
// in UTF-8:
//   top    CLASS  TITLE  X  Y  WIDTH  HEIGHT  VISIBLE  (the client area, on screen)
//   child  CLASS  TEXT   X  Y  WIDTH  HEIGHT  ENABLED  FOCUSED  ICON  (from the client's corner)
// ICON is "icon" for a picture control that shows an icon (a box's error
// icon), "-" otherwise.
// Exits 1 when there is no TfMain window.
#include <windows.h>

#include <string>
#include <vector>

namespace {

std::string Utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(std::size_t(length), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), bytes.data(), length, nullptr, nullptr);
  return bytes;
}

// Tabs and line breaks inside a text as \t and \n, so that a line stays one.
std::wstring Escaped(const std::wstring& text) {
  std::wstring escaped;
  for (const wchar_t c : text) {
    if (c == L'\t') {
      escaped += L"\\t";
    } else if (c == L'\n') {
      escaped += L"\\n";
    } else if (c != L'\r') {
      escaped += c;
    }
  }
  return escaped;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  ::GetClassNameW(window, name, 256);
  return name;
}

std::wstring TextOf(HWND window) {
  // WM_GETTEXT rather than GetWindowTextW, which reads no control of
  // another process.
  std::vector<wchar_t> text(std::size_t(::SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1);
  ::SendMessageW(window, WM_GETTEXT, WPARAM(text.size()), LPARAM(text.data()));
  return Escaped(text.data());
}

bool ShowsIcon(HWND control) {
  const LONG_PTR style = ::GetWindowLongPtrW(control, GWL_STYLE);
  return ClassOf(control) == L"Static" && (style & SS_TYPEMASK) == SS_ICON &&
         ::SendMessageW(control, STM_GETICON, 0, 0) != 0;
}

void Print(const std::wstring& line) {
  const std::string bytes = Utf8(line + L"\n");
  DWORD written = 0;
  ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), bytes.data(), DWORD(bytes.size()), &written, nullptr);
}

struct Reading {
  DWORD process = 0;
  HWND top = nullptr;
  HWND focus = nullptr;
  std::vector<HWND> tops;
};

std::wstring Place(const RECT& rect, POINT origin) {
  return std::to_wstring(rect.left - origin.x) + L"\t" + std::to_wstring(rect.top - origin.y) + L"\t" +
         std::to_wstring(rect.right - rect.left) + L"\t" + std::to_wstring(rect.bottom - rect.top);
}

BOOL CALLBACK PrintChild(HWND child, LPARAM context) {
  const Reading& reading = *reinterpret_cast<const Reading*>(context);
  if (!::IsWindowVisible(child)) return TRUE;
  POINT origin{0, 0};
  ::ClientToScreen(reading.top, &origin);
  RECT rect;
  ::GetWindowRect(child, &rect);
  Print(L"child\t" + ClassOf(child) + L"\t" + TextOf(child) + L"\t" + Place(rect, origin) + L"\t" +
        (::IsWindowEnabled(child) ? L"enabled" : L"disabled") + L"\t" + (child == reading.focus ? L"focused" : L"-") +
        L"\t" + (ShowsIcon(child) ? L"icon" : L"-"));
  return TRUE;
}

BOOL CALLBACK CollectTop(HWND window, LPARAM context) {
  auto& reading = *reinterpret_cast<Reading*>(context);
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  // A hint is a visible window of its own (tooltips_class32) while it shows.
  if (process == reading.process && ::IsWindowVisible(window)) {
    reading.tops.push_back(window);
  }
  return TRUE;
}

void PrintTop(HWND top, Reading& reading) {
  reading.top = top;
  POINT origin{0, 0};
  ::ClientToScreen(top, &origin);
  RECT client;
  ::GetClientRect(top, &client);
  ::OffsetRect(&client, origin.x, origin.y);
  Print(L"top\t" + ClassOf(top) + L"\t" + TextOf(top) + L"\t" + Place(client, POINT{0, 0}) + L"\t" +
        (::IsWindowVisible(top) ? L"visible" : L"hidden"));
  ::EnumChildWindows(top, PrintChild, LPARAM(&reading));
}

}  // namespace

int wmain() {
  const HWND main = ::FindWindowW(L"TfMain", nullptr);
  if (!main) return 1;
  Reading reading;
  const DWORD thread = ::GetWindowThreadProcessId(main, &reading.process);
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (::GetGUIThreadInfo(thread, &gui)) reading.focus = gui.hwndFocus;
  // Where the system tells no other thread's focus, the window's thread
  // joined for a moment tells its own.
  if (!reading.focus && ::AttachThreadInput(::GetCurrentThreadId(), thread, TRUE)) {
    reading.focus = ::GetFocus();
    ::AttachThreadInput(::GetCurrentThreadId(), thread, FALSE);
  }
  ::EnumWindows(CollectTop, LPARAM(&reading));
  PrintTop(main, reading);
  for (HWND top : reading.tops) {
    if (top != main) PrintTop(top, reading);
  }
  return 0;
}
