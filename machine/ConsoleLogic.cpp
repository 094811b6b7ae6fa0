#include "machine/ConsoleLogic.h"

#include "charsets/IBMChars.h"
#include "core/Registers.h"
#include "platform/Exception.h"

#include <cctype>
#include <climits>

TConsoleStatus ConsoleStatus(unsigned state, const std::string& stopMessage, unsigned instrAddr) {
  TConsoleStatus s;
  s.StopFieldsEnabled = state != Running;
  switch (state) {
  case InitialEmpty:
    s.Text = "System Reset";
    s.Start = s.Stop = TEnable::Disable;
    s.ResetAndPwrOff = TEnable::Enable;
    break;
  case InitialCard:
  case InitialTape:
    s.Text = state == InitialCard ? "Card Loaded" : "Tape record Loaded";
    s.Start = TEnable::Enable;
    s.Focus = TFocus::Start;
    break;
  case ProgramHalt:
  case OperatorHalt:
  case StopCondition:
  case SingleStep:
    s.Text = stopMessage + " " + FormatAddress(instrAddr);
    s.Start = TEnable::Enable;
    s.Stop = TEnable::Disable;
    s.ResetAndPwrOff = TEnable::Enable;
    s.Focus = TFocus::Start;
    s.StepAndResume = state == StopCondition || state == SingleStep;
    break;
  case Running:
    s.Text = "Running";
    s.Start = TEnable::Disable;
    s.Stop = TEnable::Enable;
    s.ResetAndPwrOff = TEnable::Disable;
    s.Focus = TFocus::Stop;
    break;
  case MachineCheck:
    // The message already ends with the address, in plain decimal.
    s.Text = stopMessage;
    s.MachineCheck = true;
    // The operator may go on after a check, as after any stop: cards put into an empty reader,
    // say, and Start.
    s.Start = TEnable::Enable;
    s.Stop = TEnable::Disable;
    s.ResetAndPwrOff = TEnable::Enable;
    s.Focus = TFocus::Reset;
    break;
  default: s.Text = "Status"; break;
  }
  return s;
}

uint16_t StopAddressValue(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ')
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long value = 0;
  size_t digits = 0;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) != 0; ++i)
    if (++digits <= 10) value = value * 10 + (text[i] - '0');
  if (negative) value = -value;
  if (digits == 0 || digits > 10 || i != text.size() || value < INT_MIN || value > INT_MAX)
    throw Exception("'" + text + "' is not a valid integer value");
  return static_cast<uint16_t>(value);
}

uint8_t StopCharValue(const std::string& text) {
  return AsciiToBcdOf((text + " ")[0]);
}

std::string ScriptNameWithOCL(const std::string& name) {
  // Blanks and control characters at either end go, as Trim drops them.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  size_t first = 0, last = name.size();
  while (first < last && blank(name[first]))
    ++first;
  while (last > first && blank(name[last - 1]))
    --last;
  if (first == last) return "";
  std::string trimmed = name.substr(first, last - first);
  // The extension starts at the last "." after the last directory separator; Windows names keep
  // their backslashes and drive colons, so those separate too.
  size_t dot = trimmed.find_last_of(".\\/:");
  if (dot != std::string::npos && trimmed[dot] == '.') trimmed.erase(dot);
  return trimmed + ".OCL";
}
