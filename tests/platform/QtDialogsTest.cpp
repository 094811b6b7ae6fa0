// The Qt presenter's routing and text. The boxes themselves need a QApplication, which these
// tests do not have; a fake box stands in for them.
#include "platform/QtDialogs.h"
#include "platform/Dialogs.h"
#include "platform/Messages.h"

#include "Waiting.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>

using namespace waiting;

namespace {

TEST(QtDialogsTest, TextLinesSeparatedByCRBecomeLineBreaks) {
  struct Case {
    const char* Text;
    QString Shown;
  };
  const Case cases[] = {
      {"Tape unit 3 not ready\rPress OK", "Tape unit 3 not ready\nPress OK"},
      {"one\r\ntwo\r\rthree\r", "one\ntwo\n\nthree\n"},
      {"C:\\TAVRO\\PowerOn.OCL", "C:\\TAVRO\\PowerOn.OCL"},
      {"Datei \xC3\xBC", QString::fromUtf8("Datei \xC3\xBC")}, // UTF-8
      {"Datei \xFC", QString::fromLatin1("Datei \xFC")},       // not UTF-8: one byte each
  };
  for (const Case& c : cases)
    EXPECT_EQ(MessageBoxText(c.Text), c.Shown) << c.Text;
}

// A fake box: records what it was asked and on which thread, and answers No.
class QtDialogsRouting : public ::testing::Test {
protected:
  void SetUp() override {
    SetBatchMode(false);
    SetMessageBoxPresenter(
        OnWindowThread([this](const std::string& text, const std::string& caption, TMsgDlgType type,
                              unsigned buttons, unsigned defaultButton) {
          std::lock_guard guard(Lock);
          ++Shown;
          Asked = text + "|" + caption + "|" + std::to_string(type) + "|" +
                  std::to_string(buttons) + "|" + std::to_string(defaultButton);
          ShownOn = std::this_thread::get_id();
          return static_cast<unsigned>(mbNo);
        }));
  }
  void TearDown() override {
    SetMessageBoxPresenter(nullptr);
    RestartMessages();
  }

  std::mutex Lock;
  int Shown = 0;
  std::string Asked;
  std::thread::id ShownOn;
  const std::thread::id WindowThread = std::this_thread::get_id();
};

TEST_F(QtDialogsRouting, OnTheWindowThreadTheBoxIsShownDirectly) {
  EXPECT_EQ(MessageDlg("Rewind?", mtConfirmation, mbYes | mbNo, mbYes, "Tape"), mbNo);
  std::lock_guard guard(Lock);
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Asked, "Rewind?|Tape|3|12|4");
  EXPECT_EQ(ShownOn, WindowThread);
}

TEST_F(QtDialogsRouting, FromAWorkerTheBoxRunsOnTheWindowThreadAndTheWorkerGetsTheAnswer) {
  TWorker worker([] { return static_cast<LRESULT>(MessageDlg("Halt", mtWarning, mbOK | mbNo)); });
  ASSERT_TRUE(PumpUntil([&] { return worker.Returned.load(); }));
  EXPECT_EQ(worker.Result, mbNo);
  std::lock_guard guard(Lock);
  EXPECT_EQ(Shown, 1);
  EXPECT_EQ(Asked, "Halt||1|9|1");
  EXPECT_EQ(ShownOn, WindowThread);
}

TEST_F(QtDialogsRouting, AfterShutdownAWorkerGetsTheDefaultAnswerAtOnce) {
  ShutdownMessages();
  TWorker worker(
      [] { return static_cast<LRESULT>(MessageDlg("Bye", mtInformation, mbYes | mbNo, mbYes)); });
  // The window thread does not run its loop: it could be joining this very worker.
  ASSERT_TRUE(PollUntil([&] { return worker.Returned.load(); }));
  EXPECT_EQ(worker.Result, mbYes);
  PumpFor(30ms);
  std::lock_guard guard(Lock);
  EXPECT_EQ(Shown, 0);
}

TEST(QtDialogsTest, InstallWithoutAQApplicationKeepsTheCurrentPresenter) {
  SetBatchMode(false);
  int calls = 0;
  SetMessageBoxPresenter(
      [&](const std::string&, const std::string&, TMsgDlgType, unsigned, unsigned) {
        ++calls;
        return static_cast<unsigned>(mbCancel);
      });
  InstallQtMessageBoxes(); // the tests run a QCoreApplication: no widgets possible
  EXPECT_EQ(MessageDlg("Still here", mtInformation, mbOK | mbCancel), mbCancel);
  EXPECT_EQ(calls, 1);
  SetMessageBoxPresenter(nullptr);
}

} // namespace
