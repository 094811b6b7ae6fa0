#pragma once
// Makes the writes of this process fail after a few bytes, as a full disk would: while an object
// lives, a write past `bytes` into any file fails with EFBIG. Works for root too, unlike a
// read-only folder.
#include <csignal>
#include <sys/resource.h>

class TWriteFailure {
public:
  explicit TWriteFailure(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &Saved);
    // Without this the kernel ends the process with SIGXFSZ instead of failing the write.
    OldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = Saved;
    limit.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  ~TWriteFailure() {
    setrlimit(RLIMIT_FSIZE, &Saved);
    std::signal(SIGXFSZ, OldHandler);
  }
  TWriteFailure(const TWriteFailure&) = delete;
  TWriteFailure& operator=(const TWriteFailure&) = delete;

private:
  rlimit Saved{};
  void (*OldHandler)(int) = SIG_DFL;
};
