// The Windows tests' main, which is also the program that a test kills while
// it writes: started with BOOTPANE_WRITE_AND_WAIT naming a file, it writes
// part of a replacement of it, sets the event BOOTPANE_WRITTEN_EVENT names,
// and waits to be ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "system/windows/file_io.h"

namespace {

[[noreturn]] void WriteAndWait(const wchar_t* target, const wchar_t* writtenEvent) {
  bootpane::WindowsFileSystem files;
  const std::unique_ptr<bootpane::ReplacementFile> file = files.CreateReplacement(target);
  const std::vector<std::uint8_t> block(1 << 20, 'x');
  file->Write(block.data(), block.size());
  ::SetEvent(::OpenEventW(EVENT_MODIFY_STATE, FALSE, writtenEvent));
  ::Sleep(INFINITE);
  std::abort();
}

}  // namespace

int main(int argc, char** argv) {
  const wchar_t* target = ::_wgetenv(L"BOOTPANE_WRITE_AND_WAIT");
  const wchar_t* writtenEvent = ::_wgetenv(L"BOOTPANE_WRITTEN_EVENT");
  if (target != nullptr && writtenEvent != nullptr) WriteAndWait(target, writtenEvent);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
