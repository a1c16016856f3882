// The operating system's pieces the commands lean on for speed: a thread
// moved off a processor.
#include <sched.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "system/linux/processor.h"

namespace bootpane {
namespace {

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
