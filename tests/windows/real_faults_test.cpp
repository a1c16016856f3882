// The Windows layer on faults made for real around it by system_faults.sh:
// a disk that fills up, a folder in which no file may be made. Each case
// finds its folder in BOOTPANE_FAULT_FOLDER; the plain run leaves them out.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/error.h"
#include "system/windows/file_io.h"
#include "system/windows/slot_folder.h"
#include "tests/windows/test_folder.h"

namespace bootpane {
namespace {

using testing::Listing;
using testing::ReadBytes;
using Names = std::vector<std::wstring>;

std::filesystem::path FaultFolder() {
  const wchar_t* folder = ::_wgetenv(L"BOOTPANE_FAULT_FOLDER");
  return folder != nullptr ? std::filesystem::path(folder) : std::filesystem::path();
}

// The text and system error of the IoError that writing `bytes` bytes over
// `target` ends in, or "" and 0.
std::pair<std::string, unsigned long> RefusalOfReplacing(const std::filesystem::path& target, std::size_t bytes) {
  WindowsFileSystem files;
  try {
    const std::unique_ptr<ReplacementFile> file = files.CreateReplacement(target);
    const std::vector<std::uint8_t> block(bytes, 'x');
    file->Write(block.data(), block.size());
    file->Commit();
  } catch (const IoError& e) {
    return {e.what(), (unsigned long)e.systemError()};
  }
  return {"", 0};
}

// A tmpfs of 64 KiB: the write that finds the disk full is the user's
// "I/O error 112", and the old file stays whole with nothing beside it.
TEST(WindowsRealFault, AFullDiskLeavesTheOldFileAndNoTemporary) {
  const std::filesystem::path disk = FaultFolder();
  if (disk.empty()) GTEST_SKIP() << "run by system_faults.sh full-disk";
  ULARGE_INTEGER size;
  ASSERT_TRUE(::GetDiskFreeSpaceExW(SystemPath(disk).c_str(), nullptr, &size, nullptr));
  ASSERT_LT(size.QuadPart, 1u << 20) << "not the small disk: the wine server sees another";
  testing::WriteBytes(disk / L"StartUpRes.dll", "old");

  const auto [text, systemError] = RefusalOfReplacing(disk / L"StartUpRes.dll", 1 << 20);
  EXPECT_EQ(text, "I/O error 112");
  EXPECT_EQ(systemError, (unsigned long)ERROR_DISK_FULL);
  EXPECT_EQ(ReadBytes(disk / L"StartUpRes.dll"), "old");
  EXPECT_EQ(Listing(disk), Names{L"StartUpRes.dll"});
}

// A folder no file may be made in (as Program Files is to its users): its
// files are not replaced, "File access denied", nothing changes; the slot
// folder is not there, and a data folder cannot be made inside it.
TEST(WindowsRealFault, AFolderNoFileMayBeMadeInChangesNothing) {
  const std::filesystem::path folder = FaultFolder();
  if (folder.empty()) GTEST_SKIP() << "run by system_faults.sh read-only-folder";
  for (const wchar_t* name : {L"StartUpRes.dll", L"1.bmp"}) {
    const auto [text, systemError] = RefusalOfReplacing(folder / name, 3);
    EXPECT_EQ(text, "File access denied") << ::testing::PrintToString(name);
    EXPECT_EQ(systemError, (unsigned long)ERROR_ACCESS_DENIED);
  }
  EXPECT_EQ(ReadBytes(folder / L"StartUpRes.dll"), "old");
  EXPECT_EQ(Listing(folder), Names{L"StartUpRes.dll"});

  EXPECT_FALSE(MayWriteIn(folder));
  const std::filesystem::path data = folder / L"Bootpane";
  try {
    (void)SlotFolder(folder, data, MayWriteIn);
    ADD_FAILURE() << "the data folder was made";
  } catch (const NamedFileError& e) {
    EXPECT_EQ(std::string(e.what()),
              "Cannot create folder \"" + Utf8Of(FullPath(data).native()) + "\". " + SystemReason(ERROR_ACCESS_DENIED));
    EXPECT_EQ(e.code(), kIoAccessDenied);
  }
  EXPECT_EQ(Listing(folder), Names{L"StartUpRes.dll"});
}

}  // namespace
}  // namespace bootpane
