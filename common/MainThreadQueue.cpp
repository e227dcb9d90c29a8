#include "MainThreadQueue.h"

#include <future>
#include <memory>

void MainThreadQueue::Post(Call call) {
  push(std::move(call));
}

bool MainThreadQueue::push(Call call) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (closed_) return false;
  calls_.push_back(std::move(call));
  ++generation_;
  changed_.notify_all();
  if (calls_.size() == 1 && wakeUp_) wakeUp_();
  return true;
}

int MainThreadQueue::Ask(std::function<int()> call, int fallback) {
  // Only the posted call holds the promise: when Close drops the call unrun, the promise goes
  // with it and the wait below ends.
  auto promise = std::make_shared<std::promise<int>>();
  std::future<int> answer = promise->get_future();
  if (!push([call = std::move(call), promise = std::move(promise)] { promise->set_value(call()); }))
    return fallback;
  try {
    return answer.get();
  } catch (const std::future_error&) {
    return fallback;
  }
}

void MainThreadQueue::RunPending() {
  for (;;) {
    Call call;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      if (calls_.empty()) return;
      call = std::move(calls_.front());
      calls_.pop_front();
    }
    call();
  }
}

void MainThreadQueue::RunUntil(const std::function<bool()>& finished) {
  for (;;) {
    bool done = false;
    uint64_t seen = 0;
    {
      std::lock_guard<std::mutex> guard(mutex_);
      done = finished();
      seen = generation_;
    }
    // Whatever was posted before the condition held still runs.
    RunPending();
    if (done) return;
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [&] { return generation_ != seen; });
  }
}

void MainThreadQueue::Wake() {
  std::lock_guard<std::mutex> guard(mutex_);
  ++generation_;
  changed_.notify_all();
}

void MainThreadQueue::SetWakeUp(std::function<void()> wakeUp) {
  std::lock_guard<std::mutex> guard(mutex_);
  wakeUp_ = std::move(wakeUp);
}

void MainThreadQueue::Close() {
  std::deque<Call> dropped;
  {
    std::lock_guard<std::mutex> guard(mutex_);
    closed_ = true;
    dropped.swap(calls_);
    ++generation_;
    changed_.notify_all();
  }
  // Dropped outside the lock: each dropped Ask's promise ends its wait with the fallback.
}

void MainThreadQueue::Open() {
  std::lock_guard<std::mutex> guard(mutex_);
  closed_ = false;
}

MainThreadQueue& GetMainThreadQueue() {
  // Never destroyed: detached threads may post while the process ends.
  static MainThreadQueue* queue = new MainThreadQueue();
  return *queue;
}
