/*
 * Exercises a queue that carries calls from other threads to the one thread that runs them. Post
 * hands over a call without an answer, Ask blocks until there is one, and RunPending and RunUntil
 * run the queued calls on the thread that invokes them. Close releases blocked askers with their
 * fallback, and Open lets the queue take calls again.
 */
#include "common/MainThreadQueue.h"

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(MainThreadQueueTest, CallsOfManyThreadsRunOnTheWaitingThreadInTheirOrder) {
  MainThreadQueue queue;
  constexpr int kThreads = 4;
  constexpr int kCalls = 20000;
  const std::thread::id main = std::this_thread::get_id();
  // Touched by the calls only, so on the main thread alone.
  std::vector<std::vector<int>> seen(kThreads);
  int elsewhere = 0;
  std::atomic<int> finished{0};

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      for (int i = 0; i < kCalls; ++i)
        queue.Post([&, t, i] {
          seen[t].push_back(i);
          if (std::this_thread::get_id() != main) ++elsewhere;
        });
      // The count has to rise before Wake, or the waiting thread could check its condition against
      // the old count and go on waiting.
      ++finished;
      queue.Wake();
    });
  }
  // Every call posted before the last thread finished has run when the wait returns.
  queue.RunUntil([&] { return finished == kThreads; });
  for (std::thread& worker : workers) worker.join();

  std::vector<int> expected(kCalls);
  for (int i = 0; i < kCalls; ++i) expected[i] = i;
  // Order is promised per posting thread only: each list must run from 0 to 19999, however the
  // four threads interleave.
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(seen[t], expected) << t;
  EXPECT_EQ(elsewhere, 0);
}

TEST(MainThreadQueueTest, AnAskingThreadWaitsForTheAnswerOfTheMainThread) {
  MainThreadQueue queue;
  const std::thread::id main = std::this_thread::get_id();
  std::thread::id answeredOn;
  int answer = 0;
  std::atomic<bool> returned{false};
  std::thread asker([&] {
    answer = queue.Ask(
        [&] {
          answeredOn = std::this_thread::get_id();
          return 7;
        },
        -1);
    returned = true;
    queue.Wake();
  });
  queue.RunUntil([&] { return returned.load(); });
  asker.join();
  EXPECT_EQ(answer, 7);
  EXPECT_EQ(answeredOn, main);
}

TEST(MainThreadQueueTest, ClosingReleasesAskersWithTheirFallbackAndDropsLaterCalls) {
  MainThreadQueue queue;
  std::promise<void> queued;
  queue.SetWakeUp([&queued] { queued.set_value(); });
  int answer = 0;
  bool ran = false;
  std::thread asker([&] {
    answer = queue.Ask(
        [&] {
          ran = true;
          return 1;
        },
        42);
  });
  // Waiting for the wake-up ensures that the call is queued, so Close meets a blocked asker.
  queued.get_future().wait();
  // The callback sets a promise, which throws when set twice, so it is removed before anything
  // else can wake the queue.
  queue.SetWakeUp(nullptr);
  queue.Close();
  asker.join();
  EXPECT_EQ(answer, 42);

  // A closed queue takes nothing: an Ask answers at once, a post is dropped.
  EXPECT_EQ(queue.Ask([] { return 1; }, 5), 5);
  int posted = 0;
  queue.Post([&posted] { ++posted; });
  queue.RunPending();
  EXPECT_EQ(posted, 0);
  EXPECT_FALSE(ran);

  queue.Open();
  queue.Post([&posted] { ++posted; });
  queue.RunPending();
  // The call dropped while closed does not come back, so the count is 1, not 2.
  EXPECT_EQ(posted, 1);
}

TEST(MainThreadQueueTest, ACallThatRunsALoopOfItsOwnRunsTheFollowingOnesInOrder) {
  MainThreadQueue queue;
  std::vector<std::string> order;
  queue.Post([&] {
    order.push_back("modal starts");
    queue.RunPending();
    order.push_back("modal ends");
  });
  queue.Post([&] { order.push_back("second"); });
  queue.Post([&] { order.push_back("third"); });
  queue.RunPending();
  EXPECT_EQ(order, (std::vector<std::string>{"modal starts", "second", "third", "modal ends"}));
}

}  // namespace
