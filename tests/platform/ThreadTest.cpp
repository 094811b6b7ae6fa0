#include "platform/Thread.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace waiting;

namespace {

// Stops `thread` on a helper thread. A Stop that does not return in time fails the test and
// leaks the thread object (with the helper detached) rather than hanging the run.
template <class T> bool StopWithin(std::unique_ptr<T>& thread) {
  auto done = std::make_shared<std::atomic<bool>>(false);
  T* raw = thread.get();
  std::thread stopper([raw, done] {
    raw->Stop();
    *done = true;
  });
  if (PollUntil([&] { return done->load(); })) {
    stopper.join();
    return true;
  }
  stopper.detach();
  (void)thread.release();
  return false;
}

// Counts its runs; between runs it waits to be woken.
class TCounter : public TThread {
public:
  ~TCounter() override { Stop(); }

  std::atomic<long> Requested{0}; // set by the test before each Resume
  std::atomic<long> Seen{0};      // the last Requested the thread saw after being woken
  std::atomic<bool> Ended{false};

protected:
  void Execute() override {
    do {
      long request = Requested.load();
      Seen = request;
      // A little work of varying length after the run (as the processor posts its notices): the
      // gap in which a Resume finds the thread not yet waiting.
      for (long spin = 0; spin < (request % 32) * 20; ++spin)
        Work.fetch_add(1, std::memory_order_relaxed);
    } while (WaitForWake());
    Ended = true;
  }

private:
  std::atomic<long> Work{0};
};

TEST(ThreadTest, CreatedSuspendedExecuteRunsOnlyAfterResume) {
  auto thread = std::make_unique<TCounter>();
  thread->Requested = 1;
  std::this_thread::sleep_for(20ms);
  EXPECT_FALSE(thread->Started());
  EXPECT_EQ(thread->Seen, 0);

  thread->Resume();
  EXPECT_TRUE(thread->Started());
  EXPECT_TRUE(PollUntil([&] { return thread->Seen == 1; }));
  EXPECT_FALSE(thread->OnThisThread());
  ASSERT_TRUE(StopWithin(thread));
  EXPECT_TRUE(thread->Ended);
  EXPECT_TRUE(thread->Terminated());
  EXPECT_FALSE(thread->Started());
  thread->Resume(); // after Stop: no new thread
  EXPECT_FALSE(thread->Started());
}

// Held at a gate on its way to WaitForWake, so a Resume can be made to come first.
class TGated : public TThread {
public:
  ~TGated() override { Stop(); }

  std::atomic<bool> AtGate{false};
  std::atomic<bool> Open{false};
  std::atomic<bool> Woken{false};

protected:
  void Execute() override {
    AtGate = true;
    PollUntil([this] { return Open.load(); });
    Woken = WaitForWake();
  }
};

TEST(ThreadTest, ResumeBeforeTheThreadWaitsIsKept) {
  auto thread = std::make_unique<TGated>();
  thread->Resume();
  ASSERT_TRUE(PollUntil([&] { return thread->AtGate.load(); }));
  thread->Resume(); // the thread is not waiting yet
  thread->Open = true;
  EXPECT_TRUE(PollUntil([&] { return thread->Woken.load(); }, 5s));
  ASSERT_TRUE(StopWithin(thread));
}

TEST(ThreadTest, NoWakeUpIsLostUnderResumeStress) {
  // Each round resumes the thread and spins (no sleep) until the run has seen its request, so the
  // next Resume often comes while the thread is still on its way back to WaitForWake.
  const long rounds = 20000;
  auto thread = std::make_unique<TCounter>();
  thread->Resume();
  for (long i = 1; i <= rounds; ++i) {
    thread->Requested = i;
    thread->Resume();
    auto deadline = std::chrono::steady_clock::now() + 5s;
    while (thread->Seen < i) {
      if (std::chrono::steady_clock::now() > deadline) {
        StopWithin(thread);
        FAIL() << "wake-up lost in round " << i;
      }
      std::this_thread::yield();
    }
  }
  ASSERT_TRUE(StopWithin(thread));
}

TEST(ThreadTest, StopEndsAThreadWaitingToBeWoken) {
  auto thread = std::make_unique<TCounter>();
  thread->Requested = 1;
  thread->Resume();
  ASSERT_TRUE(PollUntil([&] { return thread->Seen == 1; }));
  ASSERT_TRUE(StopWithin(thread));
  EXPECT_TRUE(thread->Ended);
}

TEST(ThreadTest, NeverResumedThreadStopsAtOnce) {
  auto thread = std::make_unique<TCounter>();
  ASSERT_TRUE(StopWithin(thread));
  EXPECT_FALSE(thread->Ended);
}

// Takes a while to end after it was told to, and may stop itself on the way.
class TSlowEnder : public TThread {
public:
  explicit TSlowEnder(bool stopsItself) : StopsItself(stopsItself) {}
  ~TSlowEnder() override { Stop(); }

  std::atomic<bool> Waiting{false};
  std::atomic<bool> Ended{false};

protected:
  void Execute() override {
    Waiting = true;
    while (WaitForWake()) {
    }
    if (StopsItself) Stop();
    std::this_thread::sleep_for(50ms);
    Ended = true;
  }

private:
  bool StopsItself;
};

TEST(ThreadTest, EveryStopReturnsOnlyOnceExecuteHasReturned) {
  for (bool stopsItself : {false, true}) {
    SCOPED_TRACE(stopsItself ? "the thread also stops itself" : "two threads stop it");
    auto thread = std::make_unique<TSlowEnder>(stopsItself);
    thread->Resume();
    ASSERT_TRUE(PollUntil([&] { return thread->Waiting.load(); }));
    struct TTally {
      std::atomic<int> Returned{0};
      std::atomic<int> Early{0};
    };
    auto tally = std::make_shared<TTally>();
    TSlowEnder* raw = thread.get();
    const int stopperCount = stopsItself ? 1 : 2;
    std::vector<std::thread> stoppers;
    for (int i = 0; i < stopperCount; ++i)
      stoppers.emplace_back([raw, tally] {
        raw->Stop();
        if (!raw->Ended) ++tally->Early;
        ++tally->Returned;
      });
    bool returned = PollUntil([&] { return tally->Returned == stopperCount; });
    for (std::thread& s : stoppers) {
      if (returned)
        s.join();
      else
        s.detach(); // leak rather than hang; the test has failed
    }
    if (!returned) {
      (void)thread.release();
      FAIL() << "Stop did not return";
    }
    EXPECT_EQ(tally->Early, 0);
    EXPECT_TRUE(thread->Ended);
  }
}

// Throws out of Execute.
class TThrower : public TThread {
public:
  ~TThrower() override { Stop(); }

protected:
  void Execute() override { throw Exception("Tape file is damaged"); }
};

TEST(ThreadTest, ExceptionEscapingExecuteGoesToTheErrorBox) {
  SetBatchMode(false);
  std::mutex lock;
  std::vector<std::string> boxes;
  SetMessageBoxPresenter([&](const std::string& text, const std::string&, TMsgDlgType type,
                             unsigned, unsigned defaultButton) {
    std::lock_guard guard(lock);
    boxes.push_back(text);
    EXPECT_EQ(type, mtError);
    return defaultButton;
  });
  auto thread = std::make_unique<TThrower>();
  thread->Resume();
  EXPECT_TRUE(PollUntil([&] {
    std::lock_guard guard(lock);
    return !boxes.empty();
  }));
  EXPECT_TRUE(StopWithin(thread));
  SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(boxes, std::vector<std::string>{"Tape file is damaged"});
}

} // namespace
