// Work that other threads hand to the main thread, which alone may touch the windows: calls run
// there one by one in the order they were posted. The GUI sets the wake-up that makes its event
// loop run them; a main thread that waits for a worker runs them while it waits.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

class MainThreadQueue {
 public:
  using Call = std::function<void()>;

  // Any thread. A queue that is closed drops the call.
  void Post(Call call);
  // Any thread but the main one: runs the call on the main thread and returns its answer; the
  // fallback when the queue is closed before the call ran.
  int Ask(std::function<int()> call, int fallback);
  // Main thread: runs every call posted so far, in order (calls posted meanwhile too). A call
  // that runs a modal loop may run the following ones from inside it; they keep their order.
  void RunPending();
  // Main thread: runs calls as they come until finished() holds, and then the calls posted
  // before it held; finished is checked again after each call that came and each Wake.
  void RunUntil(const std::function<bool()>& finished);
  // Any thread: lets RunUntil look at its condition again.
  void Wake();

  // Called with the queue's lock held whenever a call arrives in an empty queue.
  void SetWakeUp(std::function<void()> wakeUp);
  // The end of the main thread's loop: pending and later calls are dropped and every Ask
  // returns its fallback. Open starts taking calls again.
  void Close();
  void Open();

 private:
  // False when the queue is closed.
  bool push(Call call);

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Call> calls_;
  std::function<void()> wakeUp_;
  uint64_t generation_ = 0;
  bool closed_ = false;
};

// The process's queue for the main thread.
MainThreadQueue& GetMainThreadQueue();
