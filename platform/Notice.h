#pragma once
// A notice from any thread to one receiver (a window, or the batch run): "something you show has
// changed". It is posted, never waited for, and coalesced: however often it is raised, at most one
// delivery is on its way until the receiver takes it. The receiver takes it before it reads the
// model, so a change made while it reads raises a new notice rather than being missed.
//
// The receiver connects a poster: a function that queues the receiver's handling on its own
// thread (a queued call into the window thread, or the wake of a waiting loop) and returns at
// once. The poster runs on the raising thread. Without a poster the notice is dropped.
#include <atomic>
#include <functional>
#include <mutex>

class TNotice {
public:
  TNotice() = default;
  TNotice(const TNotice&) = delete;
  TNotice& operator=(const TNotice&) = delete;

  // Any thread. A null poster disconnects; a disconnect returns only after any delivery in
  // progress has finished, so the receiver can go away safely afterwards.
  void Connect(std::function<void()> poster) {
    std::lock_guard guard(Lock);
    Poster = std::move(poster);
    Pending.store(false, std::memory_order_relaxed);
  }

  // Any thread.
  void Raise() {
    if (Pending.load(std::memory_order_relaxed)) return;
    std::lock_guard guard(Lock);
    if (!Poster || Pending.exchange(true, std::memory_order_acq_rel)) return;
    Poster();
  }

  // The receiver, before it reads what the notice is about.
  void Taken() { Pending.store(false, std::memory_order_release); }

private:
  std::mutex Lock; // guards Poster, and orders a delivery before a disconnect
  std::function<void()> Poster;
  std::atomic<bool> Pending{false};
};
