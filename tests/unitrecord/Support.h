#pragma once
// Helpers of the unit record tests: a temporary directory, the message of a failure, a recorder
// of a device's notices, and a catcher of error boxes.
#include "core/DeviceRequest.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

// A fresh directory for a test's files, removed with everything in it afterwards.
class TTempDir {
public:
  TTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavro-ur-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    Dir = pattern;
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(Dir, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  std::string Path(const std::string& name) const { return (Dir / name).string(); }
  const std::filesystem::path& Root() const { return Dir; }

  // Writes data byte for byte; returns the full path.
  std::string Write(const std::string& name, const std::string& data) const {
    std::ofstream out(Path(name), std::ios::binary);
    out << data;
    return Path(name);
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

private:
  std::filesystem::path Dir;
};

// The message of the Exception that action throws, or "no error".
template <class F> std::string ErrorOf(F action) {
  try {
    action();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "no error";
}

// Records whether a device raised its Changed notice, as its window would learn of it.
class TChangeRecorder {
public:
  explicit TChangeRecorder(TDevice& device) : Device(device) {
    Device.Changed.Connect([this] {
      Raised = true;
      Device.Changed.Taken();
    });
  }
  ~TChangeRecorder() { Device.Changed.Connect(nullptr); }
  TChangeRecorder(const TChangeRecorder&) = delete;
  TChangeRecorder& operator=(const TChangeRecorder&) = delete;
  // Whether it was raised since the last call.
  bool Take() { return std::exchange(Raised, false); }

private:
  TDevice& Device;
  bool Raised = false;
};

// Collects the texts of the standard error box while it lives.
class TErrorBoxes {
public:
  TErrorBoxes() {
    SetMessageBoxPresenter([this](const std::string& text, const std::string&, TMsgDlgType,
                                  unsigned, unsigned defaultButton) {
      Texts.push_back(text);
      return defaultButton;
    });
  }
  ~TErrorBoxes() { SetMessageBoxPresenter(nullptr); }
  std::vector<std::string> Texts;
};
