#pragma once
// The base of every exception this program raises: a message text. File and parse failures
// throw it directly; the emulated machine's failures derive from it (E1401Exception).
#include <stdexcept>
#include <string>

class Exception : public std::runtime_error {
public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};
