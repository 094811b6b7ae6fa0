#pragma once
// Trace lines and trace options. A trace line is a host string whose first character is its kind:
// I instruction, D instruction detail, R registers, S script, T thread event, E error. Lines are
// sent (WM_TRACELINE) to the trace window, which copies them; without a trace window they are
// dropped. The options are read without a lock by the threads that produce lines, which test them
// before building a line.
#include "core/Settings.h"
#include "platform/Relaxed.h"

#include <string>

extern TSetting<bool> TraceInstructions; // held by the trace window
extern TSetting<bool> TraceDetails;
extern TRelaxed<bool> TraceRegisters;
extern TRelaxed<bool> TraceScripts;
extern TRelaxed<bool> TraceThreads;

// Any thread: switch the Instructions option and let the trace window show the change.
void SetInstructionTrace(bool on);

// Any thread: send one line to the trace window and wait until it has taken it.
void SendTraceLine(const std::string& line);
// Kind T, sent only while TraceThreads is on.
void TraceThreadLine(const std::string& text);
// Kind E, always sent.
void TraceErrorLine(const std::string& text);
