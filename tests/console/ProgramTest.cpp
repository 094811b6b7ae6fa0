// The program's start and end: the windows and their places, the first activation, closing.
#include "ConsoleFixture.h"

#include "console/AboutForm.h"
#include "core/DeviceRequest.h"
#include "platform/Exception.h"
#include "platform/QtDialogs.h"
#include "scripts/ScriptControls.h"

#include <QAction>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRadioButton>

#include <QScreen>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <atomic>

TEST_F(ConsoleTest, WindowsAreCreatedInOrderAndPlacedAtFirstActivation) {
  // Every window there is, in the order of the ids, the ones visible at start shown.
  const auto& windows = Program->Windows();
  const std::pair<TWindowId, bool> order[] = {
      {TWindowId::Console, true},       {TWindowId::CoreDisplay, true},
      {TWindowId::CharMap, false},      {TWindowId::Trace, true},
      {TWindowId::Reader, true},        {TWindowId::Printer, true},
      {TWindowId::Tape, true},          {TWindowId::ScriptDisplay, false},
      {TWindowId::ScriptEditor, false}, {TWindowId::About, false},
      {TWindowId::Config, false}};
  size_t next = 0, found = 0;
  for (const auto& [id, visible] : order) {
    QWidget* window = FindWindow(id);
    if (window == nullptr) continue;
    ++found;
    while (next < windows.size() && windows[next].get() != window)
      ++next;
    ASSERT_LT(next, windows.size()) << "window " << static_cast<int>(id) << " out of order";
    EXPECT_EQ(window->isVisible(), visible) << static_cast<int>(id);
  }
  EXPECT_EQ(found, windows.size());
  for (TWindowId id : {TWindowId::Console, TWindowId::CoreDisplay, TWindowId::Trace,
                       TWindowId::About, TWindowId::Config})
    EXPECT_NE(FindWindow(id), nullptr) << static_cast<int>(id);
  EXPECT_EQ(ConsoleWindow.load(), static_cast<HWND>(&Console()));
  EXPECT_EQ(TraceWindow.load(), static_cast<HWND>(&Trace()));

  // Placed by their frames (the offscreen platform draws none: the assumed ones count).
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  auto frame = [](QWidget& window) {
    return window.geometry().marginsAdded(TMainForm::FrameMargins(window));
  };
  EXPECT_EQ(frame(Console()).topLeft(), screen.topLeft());
  EXPECT_EQ(frame(Core()).topLeft(), QPoint(screen.left(), frame(Console()).bottom() + 1));
  EXPECT_EQ(Core().width(), 775);
  EXPECT_EQ(frame(Trace()).bottomRight(), screen.bottomRight());
  EXPECT_TRUE(Console().Activated());
  EXPECT_EQ(CoreSize, 8000);
  EXPECT_EQ(Core().SBBase->maximum(), 80 - Core().VisibleRows());
}

TEST_F(ProgramTest, FirstActivationResetsLoadsSettingsAndHandsOverTheStartupScript) {
  struct TScripts : TScriptControls {
    bool ScriptEnabled() override { return true; }
    void ScriptClick() override {}
    void OpenScriptClick() override {}
    void EditScriptClick() override {}
    void AbortScripts() override {}
    void ProcessorSuspended() override {}
    void StartupScript(const std::vector<std::string>& arguments,
                       const std::string& name) override {
      Arguments = arguments;
      Name = name;
      ++Calls;
    }
    std::vector<std::string> Arguments;
    std::string Name;
    int Calls = 0;
  } scripts;
  std::ofstream(SettingsPath()) << "[Operation]\nStartupScript=Mine.OCL\n";
  Program = std::make_unique<TProgram>(std::vector<std::string>{"DECK.CRD", "x"}, ProgramFile());
  Program->Start();
  ASSERT_FALSE(Console().Activated());
  EXPECT_NE(CPUThread, nullptr);
  Console().SetScriptControls(&scripts);
  Put(100, "^A");
  State = ProgramHalt;
  // The first activation comes once the message loop runs.
  ASSERT_TRUE(WaitFor([&] { return Console().Activated(); }));
  EXPECT_EQ(State, InitialEmpty);
  EXPECT_EQ(::Core[100].load() & (CellCode | CellWM), 0);
  EXPECT_EQ(scripts.Calls, 1);
  EXPECT_EQ(scripts.Arguments, (std::vector<std::string>{"DECK.CRD", "x"}));
  EXPECT_EQ(scripts.Name, "Mine.OCL");
  EXPECT_TRUE(Console().PBScript->isEnabled());
  Console().FormActivate();
  EXPECT_EQ(scripts.Calls, 1);
  Console().SetScriptControls(nullptr);
}

TEST_F(ConsoleTest, ExitAndPwrOffEndTheMessageLoop) {
  for (bool pwrOff : {false, true}) {
    SCOPED_TRACE(pwrOff ? "PwrOff" : "File, Exit");
    if (pwrOff) {
      Program->Shutdown();
      RestartMessages();
      Start();
    }
    QTimer::singleShot(0, [&] {
      if (pwrOff)
        QTest::mouseClick(Console().PBExit, Qt::LeftButton);
      else
        Console().MIExit->trigger();
    });
    // Should the console not end the loop, this does, with another status.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    watchdog.start(10000);
    EXPECT_EQ(Program->Run(), 0);
    EXPECT_FALSE(Console().isVisible());
  }
  Program->Shutdown();
  EXPECT_EQ(ConsoleWindow.load(), nullptr);
  EXPECT_EQ(TraceWindow.load(), nullptr);
  EXPECT_EQ(CPUThread, nullptr);
}

TEST_F(ConsoleTest, EndWhileTheProcessorRunsDoesNotHang) {
  Put(1, "^B" + Addr(1) + "^N");
  CardLoaded();
  Console().PBStartClick(0);
  ASSERT_TRUE(WaitFor([] { return IAR != 0; }));
  Program->Shutdown();
  EXPECT_EQ(CPUThread, nullptr);
}

namespace {
// A card reader that fails every request: its error box is for the window thread, which the test
// holds, so the processor waits for it.
class TBrokenReader : public TDevice {
public:
  void HandleRequest(const TDeviceRequest&) override {
    ++Requests;
    throw Exception("the reader broke");
  }
  std::atomic<int> Requests{0};
};
} // namespace

TEST_F(ConsoleTest, EndWhileTheProcessorWaitsForAnErrorBoxDoesNotHang) {
  std::atomic<int> shown{0};
  SetMessageBoxPresenter(OnWindowThread(
      [&](const std::string&, const std::string&, TMsgDlgType, unsigned, unsigned answer) {
        ++shown;
        return answer;
      }));
  TBrokenReader reader;
  ReaderDevice = &reader;
  Put(1, "^1^.^N"); // read a card, then halt
  IAR = 1;
  ASSERT_TRUE(StartBurst(Running));
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (reader.Requests == 0 && std::chrono::steady_clock::now() < end)
    QThread::yieldCurrentThread();
  ASSERT_EQ(reader.Requests, 1);
  QThread::msleep(50);
  EXPECT_TRUE(ProcessorBusy()); // waiting for the box
  Program->Shutdown();
  SetMessageBoxPresenter(nullptr);
  EXPECT_EQ(CPUThread, nullptr);
  EXPECT_EQ(shown, 0);
}

TEST_F(ConsoleTest, FixedPitchFontsStayFixedPitch) {
  TMainForm& c = Console();
  for (QWidget* w : {static_cast<QWidget*>(c.LAIAR), static_cast<QWidget*>(c.EBAdSt),
                     static_cast<QWidget*>(&Core()), static_cast<QWidget*>(Trace().LBLog)})
    EXPECT_TRUE(QFontInfo(w->font()).fixedPitch()) << QFontInfo(w->font()).family().toStdString();
  for (const char* family : {"Courier New", "Lucida Console", "lucidia console"})
    EXPECT_TRUE(QFontInfo(QFont(QString::fromLatin1(family))).fixedPitch()) << family;
}

TEST_F(ConsoleTest, AboutBoxShowsTheVersion) {
  auto* about = FindForm<TAboutForm>(TWindowId::About);
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(about->Label1->text(), "IBM 1401 Emulator " TAVRO_TEST_VERSION);
  EXPECT_EQ(about->size(), QSize(280, 114));
  QTimer::singleShot(0, [about] { about->PBOK->click(); });
  Console().MIAbout->trigger();
  EXPECT_FALSE(about->isVisible());
}
