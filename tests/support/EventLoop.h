#pragma once
// Waiting in a test on the window thread: its events keep running while the test waits.
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>

// Runs the window thread's events until done() holds; false when it has not after `limit`.
inline bool WaitFor(const std::function<bool()>& done,
                    std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  QCoreApplication::processEvents();
  return true;
}
