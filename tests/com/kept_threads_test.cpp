// The threads that sorts keep between calls: they start with the first sort that wants them, serve the
// next sorts without new threads, serve several sorts at once, and leave after their idle time, so that the
// process's thread count comes back to what it was before the first sort.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <random>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "process_threads.h"
#include "toolbox/kept_threads.h"
#include "toolbox/parallel_sort.h"

namespace korvel::test {
namespace {

// Polls until `done` holds or `milliseconds` have passed.
template <class Done>
bool Eventually(Done done, DWORD milliseconds) {
  for (DWORD waited = 0; !done(); waited += 10) {
    if (waited >= milliseconds) return false;
    Sleep(10);
  }
  return true;
}

// Sorts n random numbers on `processors` threads and returns the threads the comparator ran on; the result
// must be sorted.
std::set<DWORD> SortOnThreads(std::size_t n, unsigned processors, unsigned seed) {
  ScopedSortSplitForTesting split(kSerialSortLimit, processors);
  std::mt19937 random(seed);
  std::vector<std::uint32_t> items(n);
  for (std::uint32_t& item : items) item = random();
  std::mutex lock;
  std::set<DWORD> seen;
  ParallelSort(items.data(), items.size(), [&](std::uint32_t a, std::uint32_t b) {
    std::lock_guard<std::mutex> hold(lock);
    seen.insert(GetCurrentThreadId());
    return a < b;
  });
  EXPECT_TRUE(std::is_sorted(items.begin(), items.end()));
  return seen;
}

TEST(KeptThreads, TheNextSortsUseTheSameThreadsAndTheyLeaveAfterTheIdleTime) {
  ASSERT_TRUE(Eventually([] { return KeptThreadCount() == 0; }, 10000)) << "threads of earlier tests stayed";
  const int before = ProcessThreads();
  ScopedKeptThreadIdleForTesting idle(1000);
  std::set<DWORD> first = SortOnThreads(50000, 4, 1);
  EXPECT_EQ(4u, first.size());
  EXPECT_EQ(3u, KeptThreadCount());
  EXPECT_EQ(before + 3, ProcessThreads()) << "the members stay while they wait for the next sort";
  for (unsigned seed = 2; seed < 6; ++seed) {
    // A member goes back to the kept threads just after the sort has returned; a sort that starts within
    // those microseconds may start a thread of its own, which is kept too.
    Sleep(50);
    std::set<DWORD> next = SortOnThreads(50000, 4, seed);
    EXPECT_EQ(first, next) << "a later sort started threads of its own";
  }
  EXPECT_EQ(3u, KeptThreadCount());
  EXPECT_TRUE(Eventually([] { return KeptThreadCount() == 0; }, 5000));
  EXPECT_TRUE(Eventually([&] { return ProcessThreads() == before; }, 5000))
      << ProcessThreads() << " threads, " << before << " before the first sort";
  // And come back for the next sort.
  EXPECT_EQ(4u, SortOnThreads(50000, 4, 9).size());
}

// Sorts on several threads at once each get a team of their own; the kept threads then serve whichever
// sort comes, and none is lost.
TEST(KeptThreads, SortsAtTheSameTimeEachGetTheirOwnTeam) {
  ScopedKeptThreadIdleForTesting idle(1000);
  const int before = ProcessThreads();
  {
    ScopedSortSplitForTesting split(kSerialSortLimit, 3);
    std::vector<std::thread> callers;
    for (unsigned c = 0; c < 4; ++c) {
      callers.emplace_back([c] {
        for (unsigned round = 0; round < 20; ++round) {
          std::mt19937 random(c * 100 + round);
          std::vector<std::uint32_t> items(20000 + c * 1000);
          for (std::uint32_t& item : items) item = random() % 5000;
          std::vector<std::uint32_t> expected(items);
          std::stable_sort(expected.begin(), expected.end());
          ParallelSort(items.data(), items.size(), [](std::uint32_t a, std::uint32_t b) { return a < b; });
          EXPECT_EQ(expected, items);
        }
      });
    }
    for (std::thread& caller : callers) caller.join();
  }
  EXPECT_TRUE(Eventually([] { return KeptThreadCount() == 0; }, 5000));
  EXPECT_TRUE(Eventually([&] { return ProcessThreads() == before; }, 5000))
      << ProcessThreads() << " threads, " << before << " before the sorts";
}

// A sort whose phase throws on a member: the exception reaches the caller, and the team's threads are
// kept and serve the next sort.
TEST(KeptThreads, AnExceptionOnAMemberReachesTheCallerAndTheThreadsServeOn) {
  ScopedKeptThreadIdleForTesting idle(1000);
  {
    SortTeam team(4);
    ASSERT_EQ(4u, team.size());
    EXPECT_THROW(team.Run([](unsigned t) {
      if (t == 2) throw std::runtime_error("member");
    }),
                 std::runtime_error);
    std::vector<unsigned> ran(4, 0);
    team.Run([&](unsigned t) { ran[t] = 1; });
    EXPECT_EQ(std::vector<unsigned>(4, 1), ran);
  }
  EXPECT_EQ(4u, SortOnThreads(50000, 4, 3).size());
}

}  // namespace
}  // namespace korvel::test
