#pragma once
// Helpers of the unit record tests: a temporary directory, the message of a failure, a device
// window that forwards requests to a model, and a catcher of error boxes.
#include "core/DeviceRequest.h"
#include "core/Messages.h"
#include "platform/Dialogs.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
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

// Stands in for a device window: hands every device request to the model, as the window will.
template <class TModel> class TDeviceTestWindow : public TMessageTarget {
public:
  explicit TDeviceTestWindow(TModel& model) : Model(model) {}
  LRESULT HandleMessage(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg == WM_DEVICEREQUEST)
      Model.HandleRequest(*reinterpret_cast<const TDeviceRequest*>(lParam));
    return 0;
  }
  TModel& Model;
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
