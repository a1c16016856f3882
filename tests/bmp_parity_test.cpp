// Every file of the BMP suite read by the core reader and by Qt's reader as
// the program read slot files before it (tests/support/qt_bmp_oracle.h):
// the same pixels at the same size, or the same refusal text, except where
// the core reader departs on purpose. Each departure is named with its
// reason and checked to differ still, so one that no longer holds fails.
// The run ends with the counts: files alike, refused alike, departures.
#include <gtest/gtest.h>

#include <QString>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/bmp_outcome.h"

namespace bootpane {
namespace {

const std::filesystem::path kSuite = BOOTPANE_CORPUS_DIR;
// good, questionable and bad files, as the suite sorts them
constexpr const char* kFolders[] = {"g", "q", "b"};

struct Departure {
  const char* file;  // under the suite's folder
  const char* why;
};

// clang-format off
const std::vector<Departure> kDepartures = {
};
// clang-format on

const Departure* DepartureFor(const std::string& file) {
  const auto it =
      std::find_if(kDepartures.begin(), kDepartures.end(), [&](const Departure& d) { return file == d.file; });
  return it == kDepartures.end() ? nullptr : &*it;
}

std::vector<std::string> SuiteFiles() {
  std::vector<std::string> files;
  for (const char* folder : kFolders) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(kSuite / folder, error)) {
      if (entry.path().extension() == ".bmp")
        files.push_back(std::string(folder) + "/" + entry.path().filename().string());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class BmpParity : public testing::TestWithParam<std::string> {
 public:
  static void TearDownTestSuite() {
    std::printf("BMP suite: %d files alike, %d refused alike, %d departures\n", alike_, refusedAlike_, departures_);
  }

 protected:
  static inline int alike_ = 0, refusedAlike_ = 0, departures_ = 0;
};

TEST_P(BmpParity, ReadsAsQtReadIt) {
  const std::string& file = GetParam();
  const std::filesystem::path path = kSuite / file;
  const BmpOutcome ours = CoreOutcome(Bytes(path));
  const BmpOutcome theirs = QtOutcome(QString::fromStdString(path.string()));
  const std::string difference = OutcomeDifference(ours, theirs);
  if (const Departure* departure = DepartureFor(file)) {
    EXPECT_FALSE(difference.empty()) << file << " is read as Qt read it now; its departure (" << departure->why
                                     << ") no longer holds";
    ++departures_;
    return;
  }
  EXPECT_EQ(difference, "") << file;
  if (!difference.empty()) return;
  ++(ours.read() ? alike_ : refusedAlike_);
}

INSTANTIATE_TEST_SUITE_P(Suite, BmpParity, testing::ValuesIn(SuiteFiles()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 4);  // without ".bmp"
                           for (char& c : name) {
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return name;
                         });

// A suite that is missing or moved would leave the table above empty.
TEST(BmpParitySuite, EveryFolderHoldsFiles) {
  const std::vector<std::string> files = SuiteFiles();
  for (const char* folder : kFolders) {
    EXPECT_TRUE(std::any_of(files.begin(), files.end(), [&](const std::string& f) { return f.starts_with(folder); }))
        << (kSuite / folder);
  }
}

TEST(BmpParitySuite, EveryDepartureNamesASuiteFile) {
  const std::vector<std::string> files = SuiteFiles();
  for (const Departure& d : kDepartures) {
    EXPECT_TRUE(std::find(files.begin(), files.end(), d.file) != files.end()) << d.file;
  }
}

}  // namespace
}  // namespace bootpane
