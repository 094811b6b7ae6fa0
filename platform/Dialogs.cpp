#include "platform/Dialogs.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace {
std::mutex PresenterLock;
TMessageBoxPresenter Presenter;
std::atomic<bool> Batch{false};

unsigned FirstButton(unsigned buttons) {
  for (unsigned bit = 1; bit <= mbIgnore; bit <<= 1)
    if ((buttons & bit) != 0) return bit;
  return mbOK;
}
} // namespace

std::string TerminalLines(std::string text) {
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

void SetMessageBoxPresenter(TMessageBoxPresenter presenter) {
  std::lock_guard guard(PresenterLock);
  Presenter = std::move(presenter);
}

void SetBatchMode(bool on) {
  Batch = on;
}
bool BatchMode() {
  return Batch;
}

unsigned MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                    unsigned defaultButton, const std::string& caption) {
  TMessageBoxPresenter presenter;
  {
    std::lock_guard guard(PresenterLock);
    presenter = Presenter;
  }
  if (defaultButton == 0) defaultButton = FirstButton(buttons);
  if (presenter && !Batch) return presenter(text, caption, type, buttons, defaultButton);
  std::fprintf(stderr, "%s%s\n", caption.empty() ? "" : (caption + ": ").c_str(),
               TerminalLines(text).c_str());
  std::fflush(stderr);
  return defaultButton;
}

void ShowErrorBox(const std::string& text) {
  MessageDlg(text, mtError, mbOK, mbOK, "Error");
}
