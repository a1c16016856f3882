// The main window fMain in Win32: the panel of eight slot buttons, eight slot
// labels and the two command buttons across the top, the picture below, with
// the names, places, texts, hints and tab order of the Linux window
// (ui/umain.cpp). The handlers are thin: they read the control's slot and
// call ShowSlot or one of the core's commands (core/commands/).
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <array>
#include <filesystem>
#include <string>

#include "core/commands/unpack.h"
#include "core/commands/working_image.h"
#include "core/container/startupres.h"
#include "system/windows/file_io.h"
#include "win/texts.h"

namespace bootpane::win {

class TfMain {
 public:
  // Registers the window class TfMain and opens the window, centred.
  static TfMain* Open(HINSTANCE instance, int show);
  // The message loop, with Tab, Space and Return as a dialog has them.
  int Run();

 private:
  struct Control {
    HWND window = nullptr;
    int slot = -1;
  };
  enum ControlId { kFirstButton = 100, kFirstLabel = 200, kImage = 300 };

  explicit TfMain(HINSTANCE instance) : instance_(instance) {}
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK ImageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT Handle(UINT message, WPARAM wParam, LPARAM lParam);

  void CreateControls();
  void CreateTooltips();
  void AddTooltip(HWND control, const std::wstring& text);
  void Layout();
  void PlaceOnScreen();
  void SizeLabel(int slot);
  int Scaled(int pixels) const { return ::MulDiv(pixels, dpi_, USER_DEFAULT_SCREEN_DPI); }
  int TextWidth(std::wstring_view text) const;
  std::wstring LabelText(int slot) const;
  std::wstring ShownLabelText(int slot) const;

  void PaintPanel();
  void PaintImage(HWND view);
  void DrawLabel(const DRAWITEMSTRUCT& item);
  bool PressFocusedButton();

  void Command(int id);
  void OpenSlot(int slot);
  void Unpack();
  void UnpackFile(const std::filesystem::path& container);
  void Pack();
  void TakeDrop(HDROP drop);
  template <typename Work>
  void Guarded(Work work);

 public:
  // What the commands ask of the window (the Linux window's WindowServices).
  bool ShowSlot(int slot);
  void ShowLoaded(int slot);
  void SetSlotLabel(int slot, const std::wstring& text);
  void SetCaption(const std::wstring& text) { ::SetWindowTextW(window_, text.c_str()); }
  void SetBusy(bool busy);
  void ProcessPendingEvents();
  std::filesystem::path& SlotFile(int slot) { return slotFiles_[std::size_t(slot)]; }
  WindowsFileSystem& files() { return files_; }

 private:
  std::wstring AskFileName(const FileDialogRequest& request, bool save);
  void ShowMessage(const std::wstring& text, UINT icon);
  bool HasFile(int slot);

  HINSTANCE instance_;
  HWND window_ = nullptr;
  HWND image_view_ = nullptr;
  HWND tooltips_ = nullptr;
  HWND lastFocus_ = nullptr;  // the control the focus comes back to
  HFONT font_ = nullptr;
  HBRUSH white_ = nullptr;
  int dpi_ = USER_DEFAULT_SCREEN_DPI;
  std::array<Control, 10> buttons_{};
  std::array<HWND, kSlotCount> labels_{};
  std::array<std::wstring, kSlotCount> labelTexts_{};
  std::array<std::filesystem::path, kSlotCount> slotFiles_{};
  WindowsFileSystem files_;
  WorkingImage image_;
  bool busy_ = false;        // a command runs: the window starts nothing else
  bool waitCursor_ = false;  // the busy cursor, from the moment its file is open
};

}  // namespace bootpane::win
