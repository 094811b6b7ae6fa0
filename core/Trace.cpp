#include "core/Trace.h"

#include "core/Messages.h"

TSetting<bool> TraceInstructions{false};
TSetting<bool> TraceDetails{false};
TRelaxed<bool> TraceRegisters{false};
TRelaxed<bool> TraceScripts{false};
TRelaxed<bool> TraceThreads{false};

void SetInstructionTrace(bool on) {
  TraceInstructions = on;
  PostMessage(TraceWindow.load(), WM_TRACEOPTIONS, 0, 0);
}

void SendTraceLine(const std::string& line) {
  std::string text = line; // the receiver reads the sender's variable while the send lasts
  SendMessage(TraceWindow.load(), WM_TRACELINE, 0, reinterpret_cast<LPARAM>(&text));
}

void TraceThreadLine(const std::string& text) {
  if (TraceThreads) SendTraceLine("T" + text);
}

void TraceErrorLine(const std::string& text) {
  SendTraceLine("E" + text);
}
