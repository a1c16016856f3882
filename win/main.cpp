// bootpane.exe: the window on Windows, over the core's commands.
#include <windows.h>

#include <commctrl.h>

#include "win/main_window.h"

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
  INITCOMMONCONTROLSEX controls{};
  controls.dwSize = sizeof controls;
  controls.dwICC = ICC_STANDARD_CLASSES | ICC_BAR_CLASSES;
  ::InitCommonControlsEx(&controls);
  bootpane::win::TfMain* window = bootpane::win::TfMain::Open(instance, show);
  if (!window) return 1;
  return window->Run();
}
