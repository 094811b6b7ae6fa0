#include "core/Trace.h"

#include "platform/AtomicFile.h"

TSetting<bool> TraceInstructions{false};
TSetting<bool> TraceDetails{false};
TRelaxed<bool> TraceRegisters{false};
TRelaxed<bool> TraceScripts{false};
TRelaxed<bool> TraceThreads{false};
TNotice TraceOptionsChanged;
std::atomic<TTraceLog*> TraceLog{nullptr};

void SetInstructionTrace(bool on) {
  TraceInstructions = on;
  TraceOptionsChanged.Raise();
}

void TTraceLog::AddLine(const std::string& line) {
  if (line.empty()) return;
  {
    std::lock_guard guard(Lock);
    if (Entries.size() >= TraceLimit) {
      Entries.clear();
      Entries.shrink_to_fit();
      ++Cleared;
    } else {
      Entries.push_back(line);
    }
  }
  Changed.Raise();
}

void TTraceLog::Clear() {
  {
    std::lock_guard guard(Lock);
    Entries.clear();
    Entries.shrink_to_fit();
    ++Cleared;
  }
  Changed.Raise();
}

size_t TTraceLog::Count() const {
  std::lock_guard guard(Lock);
  return Entries.size();
}

std::string TTraceLog::Line(size_t index) const {
  std::lock_guard guard(Lock);
  return index < Entries.size() ? Entries[index] : std::string();
}

unsigned TTraceLog::Generation() const {
  std::lock_guard guard(Lock);
  return Cleared;
}

std::vector<std::string> TTraceLog::Lines() const {
  std::lock_guard guard(Lock);
  return Entries;
}

void TTraceLog::SaveToFile(const std::string& fileName) const {
  std::lock_guard guard(Lock);
  TAtomicFile file(fileName);
  for (const std::string& line : Entries) {
    file.Write(line);
    file.Write("\r\n");
  }
  file.Commit();
}

void SendTraceLine(const std::string& line) {
  if (TTraceLog* log = TraceLog.load(std::memory_order_acquire)) log->AddLine(line);
}

void TraceThreadLine(const std::string& text) {
  if (TraceThreads) SendTraceLine("T" + text);
}

void TraceErrorLine(const std::string& text) {
  SendTraceLine("E" + text);
}
