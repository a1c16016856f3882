// Where the Windows window's unpack writes 1.bmp ... 8.bmp: its own folder
// when the user may write there, %LOCALAPPDATA%\Bootpane otherwise. The
// writability answer is given by each case: under wine every folder is
// writable, as for an administrator.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/error.h"
#include "system/windows/file_io.h"
#include "system/windows/slot_folder.h"
#include "tests/windows/test_folder.h"

namespace bootpane {
namespace {

using testing::TestFolder;
using testing::WriteBytes;

TEST(WindowsSlotFolder, ProgramFolderWhenWritableOtherwiseTheDataFolderMadeThen) {
  // clang-format off
  const struct {
    const char* name;
    bool programFolderWritable;
    bool dataFolderExists;
    std::wstring dataFolderName;  // under the case's folder; empty: none
    bool expectDataFolder;
  } cases[] = {
      {"writable program folder", true, false, L"Local\\Bootpane", false},
      {"writable program folder, data folder there already", true, true, L"Local\\Bootpane", false},
      {"read-only program folder, data folder made with its parents", false, false, L"Local\\Bootpane", true},
      {"read-only program folder, data folder there already", false, true, L"Local\\Bootpane", true},
      {"read-only program folder, data folder named with a separator", false, false, L"Local\\Bootpane\\", true},
      {"read-only program folder, data folder named with slashes", false, false, L"Local/Bootpane", true},
      {"read-only program folder, a Chinese user's data folder", false, false, L"\u674e\u56db\\Bootpane", true},
      {"read-only program folder, no data folder", false, false, L"", false},
  };
  // clang-format on
  for (const auto& c : cases) {
    const TestFolder root;
    const std::filesystem::path program = root / L"Program Files";
    std::filesystem::create_directory(program);
    const std::filesystem::path data = c.dataFolderName.empty() ? std::filesystem::path() : root / c.dataFolderName;
    if (c.dataFolderExists) std::filesystem::create_directories(data);

    std::vector<std::filesystem::path> asked;
    const std::filesystem::path chosen = SlotFolder(program, data, [&](const std::filesystem::path& folder) {
      asked.push_back(folder);
      return c.programFolderWritable;
    });

    EXPECT_EQ(chosen, c.expectDataFolder ? data : program) << c.name;
    EXPECT_TRUE(std::filesystem::is_directory(chosen)) << c.name;
    if (!data.empty()) {
      EXPECT_EQ(asked, std::vector<std::filesystem::path>{program}) << c.name;
      EXPECT_EQ(std::filesystem::exists(data), c.dataFolderExists || c.expectDataFolder)
          << c.name << ": the data folder is made only when it is used";
    }
  }
}

TEST(WindowsSlotFolder, TheDataFolderIsBootpaneInLocalAppData) {
  // clang-format off
  const struct {
    std::wstring localAppData;
    std::filesystem::path expected;
  } cases[] = {
      {L"C:\\Users\\li\\AppData\\Local", L"C:\\Users\\li\\AppData\\Local\\Bootpane"},
      {L"C:\\Users\\li\\AppData\\Local\\", L"C:\\Users\\li\\AppData\\Local\\Bootpane"},
      {L"\\\\server\\profiles\\li", L"\\\\server\\profiles\\li\\Bootpane"},
      {L"", L""},               // unset
      {L"AppData", L""},        // relative: it would follow the current folder
      {L"\\AppData", L""},      // no drive: the current drive's
  };
  // clang-format on
  for (const auto& c : cases) {
    EXPECT_EQ(DataFolder(c.localAppData, L"Bootpane"), c.expected) << ::testing::PrintToString(c.localAppData);
  }
}

// A data folder that cannot be made is said with the system's reason, not
// as a 1.bmp that is not there: here a file stands where a folder above it
// would have to be.
TEST(WindowsSlotFolder, AFolderThatCannotBeMadeSaysWhy) {
  const TestFolder root;
  WriteBytes(root / L"Local", "a file");
  const std::filesystem::path data = root / L"Local" / L"Bootpane";
  try {
    (void)SlotFolder(root.path(), data, [](const std::filesystem::path&) { return false; });
    ADD_FAILURE() << "made";
  } catch (const NamedFileError& e) {
    ASSERT_NE(e.systemError(), 0);
    EXPECT_EQ(e.code(), IoCodeForWindowsError((unsigned long)e.systemError()));
    EXPECT_EQ(std::string(e.what()),
              "Cannot create folder \"" + Utf8Of(FullPath(data).native()) + "\". " + SystemReason(e.systemError()));
  }
  EXPECT_FALSE(std::filesystem::exists(data));
}

TEST(WindowsSlotFolder, WritingIsTriedAndLeavesNothing) {
  const TestFolder root;
  WriteBytes(root / L"file", "x");
  EXPECT_TRUE(MayWriteIn(root.path()));
  EXPECT_EQ(root.Names(), std::vector<std::wstring>{L"file"});
  EXPECT_FALSE(MayWriteIn(root / L"missing"));
  EXPECT_FALSE(MayWriteIn(root / L"file"));
}

// This program's own folder (the build's, which its builder may write) is
// its slot folder.
TEST(WindowsSlotFolder, ThisProgramsFolderIsItsSlotFolder) {
  std::wstring program(MAX_PATH, L'\0');
  program.resize(::GetModuleFileNameW(nullptr, program.data(), DWORD(program.size())));
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(MakeSlotFolder(), std::filesystem::path(program).parent_path());
}

}  // namespace
}  // namespace bootpane
