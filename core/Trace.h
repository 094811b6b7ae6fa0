#pragma once
// Trace lines and trace options. A trace line is a host string whose first character is its kind:
// I instruction, D instruction detail, R registers, S script, T thread event, E error. Lines are
// sent to the trace log, which copies them; the trace window shows the log. The options are read
// without a lock by the threads that produce lines, which test them before building a line.
#include "core/Settings.h"
#include "platform/Notice.h"
#include "platform/Relaxed.h"

#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

extern TSetting<bool> TraceInstructions; // held by the trace window
extern TSetting<bool> TraceDetails;
extern TRelaxed<bool> TraceRegisters;
extern TRelaxed<bool> TraceScripts;
extern TRelaxed<bool> TraceThreads;

// Raised when SetInstructionTrace has switched the Instructions option, for the trace window's
// check box.
extern TNotice TraceOptionsChanged;

// Any thread: switch the Instructions option and let the trace window show the change.
void SetInstructionTrace(bool on);

constexpr size_t TraceLimit = 30000;

// The program's log: every trace line of every thread, in the order sent. Any thread may add and
// read; a lock serialises them. It holds at most TraceLimit lines: the line that would exceed it
// empties the log instead, so a long traced run costs bounded memory.
class TTraceLog {
public:
  // An empty line is not added.
  void AddLine(const std::string& line);
  void Clear();
  size_t Count() const;
  // Empty when index is beyond the end.
  std::string Line(size_t index) const;
  // Counts every emptying, so that a reader that keeps a count can tell a log emptied and filled
  // again from one that only grew.
  unsigned Generation() const;
  std::vector<std::string> Lines() const;
  // Every line, kind letter included, ended by CR LF; replaces the file. Raises Exception when the
  // file cannot be written; the log keeps its lines either way.
  void SaveToFile(const std::string& fileName) const;

  // Raised after every change.
  TNotice Changed;

private:
  mutable std::mutex Lock;
  std::vector<std::string> Entries;
  unsigned Cleared = 0;
};

// The log lines go to, published by the program (or a test); without one lines are dropped.
extern std::atomic<TTraceLog*> TraceLog;

// Any thread: add one line to the trace log.
void SendTraceLine(const std::string& line);
// Kind T, sent only while TraceThreads is on.
void TraceThreadLine(const std::string& text);
// Kind E, always sent.
void TraceErrorLine(const std::string& text);
