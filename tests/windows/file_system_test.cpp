// The Windows file system as the commands use it, run under wine: the same
// promises as the Linux one (a replacement reaches its target only on Commit
// and leaves nothing behind otherwise; only a regular file is read; refusals
// carry the program's texts), and what is Windows' own: names in UTF-16,
// paths past MAX_PATH, read-only files, files another program holds open.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "system/windows/file_io.h"
#include "tests/windows/test_folder.h"

namespace bootpane {
namespace {

using testing::ReadBytes;
using testing::SetReadOnly;
using testing::TestFolder;
using testing::WriteBytes;
using Names = std::vector<std::wstring>;

const std::uint8_t* BytesOf(const std::string& text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void Replace(const std::filesystem::path& target, const std::string& bytes, bool commit) {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(target);
    file->Write(BytesOf(bytes), bytes.size());
    if (commit) file->Commit();
  }
  // The text of the IoError `action` throws, or "" when it throws none.
  static std::string RefusalOf(const std::function<void()>& action) {
    try {
      action();
    } catch (const IoError& e) {
      return e.what();
    }
    return "";
  }

  TestFolder folder;
  WindowsFileSystem files;
};

TEST_F(WindowsFileSystemTest, AReplacementReachesItsTargetOnlyOnCommit) {
  WriteBytes(folder / L"a.bmp", "old");
  Replace(folder / L"a.bmp", "dropped", false);
  EXPECT_EQ(ReadBytes(folder / L"a.bmp"), "old");
  EXPECT_EQ(folder.Names(), Names{L"a.bmp"}) << "no temporary file is left";

  Replace(folder / L"a.bmp", "new", true);
  EXPECT_EQ(ReadBytes(folder / L"a.bmp"), "new");
  Replace(folder / L"b.bmp", "fresh", true);
  EXPECT_EQ(ReadBytes(folder / L"b.bmp"), "fresh");
  EXPECT_EQ(folder.Names(), (Names{L"a.bmp", L"b.bmp"}));
}

// A write cut off part-way by the caller's own failure, as when a slot
// cannot be read: the earlier file is whole and nothing is left beside it.
TEST_F(WindowsFileSystemTest, AWriteGivenUpPartWayLeavesTheOldFileAndNoTemporary) {
  WriteBytes(folder / L"StartUpRes.dll", "old");
  const std::string block(1 << 20, 'x');
  EXPECT_THROW(
      {
        const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(folder / L"StartUpRes.dll");
        for (int i = 0; i < 3; ++i) file->Write(BytesOf(block), block.size());
        file->SyncData();
        throw Error("Stream read error");
      },
      Error);
  EXPECT_EQ(ReadBytes(folder / L"StartUpRes.dll"), "old");
  EXPECT_EQ(folder.Names(), Names{L"StartUpRes.dll"});
}

TEST_F(WindowsFileSystemTest, ReadsGiveTheFileFromAnyOffset) {
  WriteBytes(folder / L"a.bmp", "0123456789");
  std::uint8_t buffer[16] = {};
  EXPECT_EQ(files.OpenForReading(folder / L"a.bmp")->ReadSome(buffer, sizeof buffer), 10u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), "0123456789");

  const std::unique_ptr<RandomAccessFile> file = files.OpenForRandomAccess(folder / L"a.bmp");
  EXPECT_EQ(file->Size(), 10u);
  EXPECT_EQ(file->ReadAt(6, buffer, 3), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "678");
  EXPECT_EQ(file->ReadAt(8, buffer, 8), 2u) << "short only at the end of the file";
  EXPECT_EQ(file->ReadAt(10, buffer, 8), 0u);
  EXPECT_EQ(file->ReadAt(1000, buffer, 8), 0u);
}

// Only a regular file is read: a folder, a device or a pipe is refused at
// once, never waited on; a file another program holds without sharing it
// is the sharing violation Windows users know by its number.
TEST_F(WindowsFileSystemTest, WhatCannotBeReadIsRefusedWithTheProgramsText) {
  WriteBytes(folder / L"file", "x");
  WriteBytes(folder / L"held.bmp", "x");
  std::filesystem::create_directory(folder / L"folder");
  const std::wstring pipeName = L"\\\\.\\pipe\\bootpane-test-" + std::to_wstring(::GetCurrentProcessId());
  // One end for each of the two kinds of read; its server never answers.
  HANDLE pipes[2];
  for (HANDLE& pipe : pipes) {
    pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 2, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
  }
  const HANDLE held =
      ::CreateFileW(SystemPath(folder / L"held.bmp").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);

  // clang-format off
  const struct {
    const char* name;
    std::filesystem::path path;
    const char* text;
  } refusals[] = {
      {"a missing file", folder / L"missing", "File not found"},
      {"a folder", folder / L"folder", "File access denied"},
      {"below a file", folder / L"file" / L"below", "Invalid filename"},
      {"the null device", L"NUL", "File access denied"},
      {"the null device by its device path", L"\\\\.\\NUL", "File access denied"},
      {"a pipe waiting for its other end", pipeName, "File access denied"},
      {"a file held open without sharing", folder / L"held.bmp", "I/O error 32"},
  };
  // clang-format on
  for (const auto& c : refusals) {
    EXPECT_EQ(RefusalOf([&] { (void)files.OpenForReading(c.path); }), c.text) << c.name;
    EXPECT_EQ(RefusalOf([&] { (void)files.OpenForRandomAccess(c.path); }), c.text) << c.name;
  }
  ::CloseHandle(held);
  for (const HANDLE pipe : pipes) ::CloseHandle(pipe);
}

TEST_F(WindowsFileSystemTest, FilesFoldersDevicesAndMissingNames) {
  WriteBytes(folder / L"file", "x");
  std::filesystem::create_directory(folder / L"folder");
  EXPECT_TRUE(files.Exists(folder / L"file"));
  EXPECT_FALSE(files.Exists(folder / L"folder"));
  EXPECT_FALSE(files.Exists(folder / L"missing"));
  EXPECT_TRUE(files.Exists(L"NUL")) << "a device is no empty slot";

  EXPECT_TRUE(files.Delete(folder / L"file"));
  EXPECT_FALSE(files.Delete(folder / L"file"));
  EXPECT_FALSE(files.Delete(folder / L"folder"));
  EXPECT_FALSE(files.Delete(L"NUL"));
  EXPECT_EQ(folder.Names(), Names{L"folder"});
}

// What could not be replaced is refused, at once where it stands when the
// replacement is made and at the commit where it comes about meanwhile; then
// the earlier file is whole and no temporary is left beside it. The test
// itself is the other program that holds the file open.
TEST_F(WindowsFileSystemTest, AReplacementRefusedLeavesTheOldFileAndNoTemporary) {
  const std::filesystem::path target = folder / L"a.bmp";
  HANDLE held = INVALID_HANDLE_VALUE;
  const auto hold = [&] {
    held = ::CreateFileW(SystemPath(target).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
  };
  const auto readOnly = [&] { SetReadOnly(target, true); };
  const auto folderInstead = [&] {
    ASSERT_TRUE(::DeleteFileW(SystemPath(target).c_str()));
    std::filesystem::create_directory(target);
  };
  // clang-format off
  const struct {
    const char* name;
    std::function<void()> refuse;
    bool beforeMade;  // else between making and committing
    const char* text;
    unsigned long systemError;
  } cases[] = {
      {"held open without sharing", hold, true, "I/O error 32", ERROR_SHARING_VIOLATION},
      {"held open without sharing, from before the commit", hold, false, "I/O error 32", ERROR_SHARING_VIOLATION},
      {"read-only", readOnly, true, "File access denied", ERROR_ACCESS_DENIED},
      {"read-only, from before the commit", readOnly, false, "File access denied", ERROR_ACCESS_DENIED},
      {"a folder, from before the commit", folderInstead, false, "File access denied", ERROR_ACCESS_DENIED},
  };
  // clang-format on
  for (const auto& c : cases) {
    WriteBytes(target, "old");
    std::string text;
    unsigned long systemError = 0;
    try {
      if (c.beforeMade) c.refuse();
      const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(target);
      file->Write(BytesOf("new"), 3);
      if (!c.beforeMade) c.refuse();
      file->Commit();
    } catch (const IoError& e) {
      text = e.what();
      systemError = (unsigned long)e.systemError();
    }
    EXPECT_EQ(text, c.text) << c.name;
    EXPECT_EQ(systemError, c.systemError) << c.name;
    EXPECT_EQ(folder.Names(), Names{L"a.bmp"}) << c.name << ": no temporary file beside it";
    if (held != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(held, INVALID_HANDLE_VALUE));
    if (std::filesystem::is_directory(target)) {
      std::filesystem::remove(target);
      continue;
    }
    EXPECT_EQ(ReadBytes(target), "old") << c.name;
    SetReadOnly(target, false);
  }
  // Nor is a folder or a device replaced.
  std::filesystem::create_directory(folder / L"folder");
  EXPECT_EQ(RefusalOf([&] { (void)files.CreateReplacement(folder / L"folder"); }), "File access denied");
  EXPECT_EQ(RefusalOf([&] { (void)files.CreateReplacement(L"NUL"); }), "File access denied");
}

// A file that must be new (--no-clobber) is refused where one stands, and
// where one appears between its making and its commit the newcomer is kept.
TEST_F(WindowsFileSystemTest, ANewFileNeverReplacesOneThatAppeared) {
  WriteBytes(folder / L"there.dll", "theirs");
  EXPECT_EQ(RefusalOf([&] { (void)files.CreateNew(folder / L"there.dll"); }), "I/O error 80");
  SetReadOnly(folder / L"there.dll", true);
  EXPECT_EQ(RefusalOf([&] { (void)files.CreateNew(folder / L"there.dll"); }), "I/O error 80") << "read-only";
  SetReadOnly(folder / L"there.dll", false);

  const std::unique_ptr<ReplacementFile> file = files.CreateNew(folder / L"new.dll");
  file->Write(BytesOf("ours"), 4);
  WriteBytes(folder / L"new.dll", "theirs");
  EXPECT_EQ(RefusalOf([&] { file->Commit(); }), "I/O error 80");
  EXPECT_EQ(ReadBytes(folder / L"there.dll"), "theirs");
  EXPECT_EQ(ReadBytes(folder / L"new.dll"), "theirs");
  EXPECT_EQ(folder.Names(), (Names{L"new.dll", L"there.dll"}));

  const std::unique_ptr<ReplacementFile> made = files.CreateNew(folder / L"made.dll");
  made->Write(BytesOf("ours"), 4);
  made->Commit();
  EXPECT_EQ(ReadBytes(folder / L"made.dll"), "ours");
}

// A program killed while it writes, the way Task Manager ends one, leaves
// the old file and no temporary: the system removes the temporary as the
// killed program's handles close. The program is this one, started again
// (test_main.cpp).
TEST_F(WindowsFileSystemTest, AProgramKilledWhileItWritesLeavesTheOldFileAndNoTemporary) {
  const std::filesystem::path target = folder / L"StartUpRes.dll";
  WriteBytes(target, "old");
  const std::wstring eventName = L"bootpane-written-" + std::to_wstring(::GetCurrentProcessId());
  const HANDLE written = ::CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  ASSERT_NE(written, nullptr);
  std::wstring self(MAX_PATH, L'\0');
  self.resize(::GetModuleFileNameW(nullptr, self.data(), DWORD(self.size())));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BOOTPANE_WRITE_AND_WAIT", target.c_str()));
  ASSERT_TRUE(::SetEnvironmentVariableW(L"BOOTPANE_WRITTEN_EVENT", eventName.c_str()));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  const bool started =
      ::CreateProcessW(self.c_str(), nullptr, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &child);
  ::SetEnvironmentVariableW(L"BOOTPANE_WRITE_AND_WAIT", nullptr);
  ::SetEnvironmentVariableW(L"BOOTPANE_WRITTEN_EVENT", nullptr);
  ASSERT_TRUE(started);

  const HANDLE awaited[] = {written, child.hProcess};
  EXPECT_EQ(::WaitForMultipleObjects(2, awaited, FALSE, INFINITE), WAIT_OBJECT_0) << "the child ended before it wrote";
  EXPECT_EQ(folder.Names().size(), 2u) << "the temporary is there while it is written";
  ::TerminateProcess(child.hProcess, 1);
  ::WaitForSingleObject(child.hProcess, INFINITE);
  ::CloseHandle(child.hProcess);
  ::CloseHandle(child.hThread);
  ::CloseHandle(written);
  EXPECT_EQ(ReadBytes(target), "old");
  EXPECT_EQ(folder.Names(), Names{L"StartUpRes.dll"});
}

// Names are UTF-16 from end to end: a Chinese name in a Chinese folder is
// found, read, replaced and removed under exactly its own characters, never
// through the ANSI code page, which on most systems has none of them.
TEST_F(WindowsFileSystemTest, AChineseNameIsKeptInItsOwnCharacters) {
  const std::wstring chinese = L"\u542f\u52a8\u753b\u9762.bmp";  // 启动画面.bmp
  const std::filesystem::path sub = folder / L"\u5b8b\u4f53";    // 宋体
  std::filesystem::create_directory(sub);
  Replace(sub / chinese, "new", true);
  EXPECT_TRUE(files.Exists(sub / chinese));
  std::uint8_t buffer[8];
  EXPECT_EQ(files.OpenForReading(sub / chinese)->ReadSome(buffer, sizeof buffer), 3u);
  Replace(sub / chinese, "newer", true);
  EXPECT_EQ(files.OpenForRandomAccess(sub / chinese)->Size(), 5u);
  std::vector<std::wstring> listed;
  for (const auto& entry : std::filesystem::directory_iterator(sub)) listed.push_back(entry.path().filename());
  EXPECT_EQ(listed, Names{chinese});
  EXPECT_TRUE(files.Delete(sub / chinese));
  EXPECT_TRUE(std::filesystem::is_empty(sub));
}

// Past MAX_PATH (260 characters), where a Win32 call given the plain path
// fails on Windows. Wine does not hold calls to that limit, so here this
// shows that every step (the temporary beside the target, the move, the
// reads) takes such a path; the prefix that lifts the limit is SystemPath's,
// checked below.
TEST_F(WindowsFileSystemTest, APathLongerThanMaxPathIsReadWrittenAndRemoved) {
  std::filesystem::path deep = folder.path();
  while (deep.native().size() < 2 * MAX_PATH) {
    deep /= std::wstring(60, L'd');
    ASSERT_TRUE(::CreateDirectoryW(SystemPath(deep).c_str(), nullptr));
  }
  const std::filesystem::path target = deep / L"StartUpRes.dll";
  ASSERT_GT(target.native().size(), std::size_t(MAX_PATH));

  Replace(target, "old", true);
  Replace(target, "new", true);
  EXPECT_TRUE(files.Exists(target));
  std::uint8_t buffer[8];
  EXPECT_EQ(files.OpenForRandomAccess(target)->ReadAt(0, buffer, sizeof buffer), 3u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 3), "new");
  EXPECT_EQ(files.OpenForReading(target)->ReadSome(buffer, sizeof buffer), 3u);
  EXPECT_EQ(testing::Listing(deep), Names{L"StartUpRes.dll"}) << "no temporary beside it";
  EXPECT_TRUE(files.Delete(target));
  EXPECT_FALSE(files.Exists(target));
}

// Any name a folder can hold (255 characters) can be made and replaced: the
// temporary beside it is named from a shortened copy.
TEST_F(WindowsFileSystemTest, TheLongestNameCanBeMadeAndReplaced) {
  const std::filesystem::path target = folder / (std::wstring(251, L'n') + L".bmp");
  Replace(target, "made", true);
  Replace(target, "replaced", true);
  EXPECT_EQ(ReadBytes(target), "replaced");
  EXPECT_EQ(folder.Names(), Names{target.filename()});
}

std::wstring CurrentFolder() {
  std::wstring current(::GetCurrentDirectoryW(0, nullptr), L'\0');
  current.resize(::GetCurrentDirectoryW(DWORD(current.size()), current.data()));
  return current;
}

TEST(SystemPath, IsAbsoluteWithBackslashesAndThePrefixThatLiftsMaxPath) {
  const std::wstring current = CurrentFolder();
  const std::wstring inCurrent = current.ends_with(L'\\') ? current : current + L'\\';
  // clang-format off
  const struct {
    std::wstring given, system, full;
  } cases[] = {
      {L"C:\\a\\b.bmp", L"\\\\?\\C:\\a\\b.bmp", L"C:\\a\\b.bmp"},
      // The prefix turns off the system's own clean-up of a path, so it is done first.
      {L"C:/a/./x/../b.bmp", L"\\\\?\\C:\\a\\b.bmp", L"C:\\a\\b.bmp"},
      {L"b.bmp", L"\\\\?\\" + inCurrent + L"b.bmp", inCurrent + L"b.bmp"},
      {L"\\\\server\\share\\b.bmp", L"\\\\?\\UNC\\server\\share\\b.bmp", L"\\\\server\\share\\b.bmp"},
      {L"\\\\?\\C:\\a\\b.bmp", L"\\\\?\\C:\\a\\b.bmp", L"C:\\a\\b.bmp"},
      {L"NUL", L"\\\\.\\NUL", L"\\\\.\\NUL"},
      {L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(SystemPath(c.given), c.system) << ::testing::PrintToString(c.given);
    EXPECT_EQ(FullPath(c.given).native(), c.full) << ::testing::PrintToString(c.given);
  }
  // clang-format off
  const struct {
    std::wstring given;
    const char* text;
  } refusals[] = {
      {L"", "File not found"},
      {std::wstring(L"a\0b", 3), "Invalid filename"},  // no Win32 call could be given it
  };
  // clang-format on
  for (const auto& c : refusals) {
    try {
      (void)SystemPath(c.given);
      ADD_FAILURE() << ::testing::PrintToString(c.given) << " was given a system path";
    } catch (const IoError& e) {
      EXPECT_EQ(std::string(e.what()), c.text) << ::testing::PrintToString(c.given);
    }
  }
}

// The system's codes as the program's Windows users know them, those that
// cannot be made here among them (a handle's full disk, a write-protected
// medium, a failing device).
TEST(WindowsErrors, EachCodeIsToldAsTheUserKnowsItWithTheSystemsReasonKept) {
  // clang-format off
  const struct {
    unsigned long error;
    int code;
    const char* text;
  } cases[] = {
      {ERROR_FILE_NOT_FOUND, 2, "File not found"},
      {ERROR_PATH_NOT_FOUND, 3, "Invalid filename"},
      {ERROR_INVALID_NAME, 123, "I/O error 123"},
      {ERROR_FILENAME_EXCED_RANGE, 206, "I/O error 206"},
      {ERROR_TOO_MANY_OPEN_FILES, 4, "Too many open files"},
      {ERROR_ACCESS_DENIED, 5, "File access denied"},
      {ERROR_SHARING_VIOLATION, 32, "I/O error 32"},
      {ERROR_LOCK_VIOLATION, 33, "I/O error 33"},
      {ERROR_DISK_FULL, 112, "I/O error 112"},
      {ERROR_HANDLE_DISK_FULL, 112, "I/O error 112"},
      {ERROR_FILE_EXISTS, 80, "I/O error 80"},
      {ERROR_ALREADY_EXISTS, 80, "I/O error 80"},
      {ERROR_WRITE_PROTECT, 19, "I/O error 19"},
      {ERROR_IO_DEVICE, 1117, "I/O error 1117"},
  };
  // clang-format on
  for (const auto& c : cases) {
    try {
      ThrowIoErrorForWindowsError(c.error);
    } catch (const IoError& e) {
      EXPECT_EQ(e.code(), c.code) << c.error;
      EXPECT_EQ(std::string(e.what()), c.text) << c.error;
      EXPECT_EQ((unsigned long)e.systemError(), c.error) << c.error;
    }
  }
}

// The reason reads inside a sentence of ours: no full stop, no line break.
TEST(WindowsErrors, TheSystemsReasonFitsInsideTheProgramsText) {
  for (const unsigned long error : {ERROR_ACCESS_DENIED, ERROR_SHARING_VIOLATION, ERROR_DISK_FULL}) {
    const std::string reason = SystemReason(int(error));
    ASSERT_FALSE(reason.empty()) << error;
    EXPECT_EQ(reason.find_first_of("\r\n"), std::string::npos) << reason;
    EXPECT_NE(reason.back(), '.') << reason;
  }
  EXPECT_NE(SystemReason(ERROR_ACCESS_DENIED), SystemReason(ERROR_SHARING_VIOLATION));
  EXPECT_EQ(SystemReason(0x20000001), "Windows error 536870913") << "a code the system has no words for";
}

}  // namespace
}  // namespace bootpane
