// The operating system's pieces the commands lean on for speed: pictures'
// own memory, faulted in by helpers while it is written, and a thread moved
// off a processor.
#include <sched.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>
#include <vector>

#include "core/pixels/picture.h"
#include "system/posix/picture_memory.h"
#include "system/posix/processor.h"

namespace bootpane {
namespace {

std::uint32_t PixelAt(int x, int y) { return std::uint32_t(y) * 7919u + std::uint32_t(x); }

// Rows written bottom-up as a BMP's are, while the helpers fault the same
// memory in from that end: every pixel must be the one written.
TEST(SystemPictureMemory, WhatIsWrittenWhileTheMemoryIsFaultedInIsKept) {
  for (const int side : {1500, 4096}) {  // 9 MiB: the fewest helpers; 64 MiB: eight
    SCOPED_TRACE(side);
    Picture picture(side, side, SystemPictureMemory());
    for (int y = side - 1; y >= 0; --y) {
      std::uint32_t* row = picture.Row(y);
      for (int x = 0; x < side; ++x) row[x] = PixelAt(x, y);
    }
    int wrong = 0;
    for (int y = 0; y < side; ++y) {
      const std::uint32_t* row = picture.Row(y);
      for (int x = 0; x < side; ++x) wrong += row[x] != PixelAt(x, y);
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A picture let go of at once, and pictures let go of in another order than
// they came, each end their own fault-in and no other.
TEST(SystemPictureMemory, PicturesLetGoOfBeforeTheirFaultInEndsAreFreed) {
  for (int round = 0; round < 8; ++round) Picture(4096, 2048, SystemPictureMemory());
  std::vector<Picture> held;
  for (int i = 0; i < 3; ++i) held.emplace_back(2048, 2048, SystemPictureMemory());
  held.erase(held.begin() + 1);
  held.back().Fill(0x00FF00u);
  EXPECT_EQ(held.back().Row(2047)[2047], 0x00FF00u);
  held.clear();
  Picture after(2048, 2048, SystemPictureMemory());
  after.Fill(0xFFu);
  EXPECT_EQ(after.Row(0)[0], 0xFFu);
}

// Runs `body` on a thread of its own allowed only `processors`.
template <typename Body>
void OnThreadAllowed(const std::vector<int>& processors, Body body) {
  std::thread([&] {
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int p : processors) CPU_SET(p, &set);
    ASSERT_EQ(::sched_setaffinity(0, sizeof set, &set), 0);
    body();
  }).join();
}

std::vector<int> AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  std::vector<int> allowed;
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return allowed;
  for (int p = 0; p < CPU_SETSIZE; ++p) {
    if (CPU_ISSET(p, &set)) allowed.push_back(p);
  }
  return allowed;
}

// A thread allowed two processors, moved off each in turn, runs on the
// other each time: every move is from the set it was given.
TEST(Processor, AThreadMovedOffAProcessorRunsOnAnotherOfItsOwn) {
  const std::vector<int> allowed = AllowedProcessors();
  if (allowed.size() < 2) GTEST_SKIP() << "one processor";
  const int first = allowed[0], second = allowed[1];
  OnThreadAllowed({first, second}, [&] {
    ProcessorChoice choice;
    ASSERT_TRUE(choice.MoveOff(first));
    EXPECT_EQ(CurrentProcessor(), second);
    ASSERT_TRUE(choice.MoveOff(second));
    EXPECT_EQ(CurrentProcessor(), first);
    ASSERT_TRUE(choice.MoveOff(first));
    EXPECT_EQ(CurrentProcessor(), second);
  });
}

TEST(Processor, AThreadWithNowhereElseToGoStays) {
  const std::vector<int> allowed = AllowedProcessors();
  if (allowed.empty()) GTEST_SKIP() << "the system does not say";
  OnThreadAllowed({allowed[0]}, [&] {
    ProcessorChoice choice;
    EXPECT_FALSE(choice.MoveOff(allowed[0]));
    EXPECT_EQ(CurrentProcessor(), allowed[0]);
    EXPECT_FALSE(choice.MoveOff(-1));
  });
}

}  // namespace
}  // namespace bootpane
