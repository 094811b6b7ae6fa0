// window_bench: what the windows cost the processor.
//
// Starts the program with its windows shown, as tavro does, and times a processor-bound deck from
// Start to the processor's halt in three cases, taken in turn round after round so that changes in
// the machine's load bear on all of them alike:
//   turbo    Turbo on, only the console shown
//   console  Turbo off, only the console shown
//   windows  Turbo off, the console, the core display and the trace window shown
// and then a short deck with instruction tracing on and those windows shown (traced), which sends
// the trace window a line per instruction. Every run also records the window thread's processor
// time and how late a 10 ms timer on the window thread fires: a window thread that freezes shows
// as a large lateness.
//
// Needs a display:
//   xvfb-run -a -s "-screen 0 1280x1024x24" build/bench/window_bench [--runs N] [--traced-runs N]
#include "app/Program.h"
#include "console/IBMTrace.h"
#include "console/MainForm.h"
#include "core/Registers.h"
#include "gui/Fonts.h"
#include "gui/WindowRegistry.h"
#include "machine/ConsoleLogic.h"
#include "unitrecord/IBM1402.h"
#include "unitrecord/IBM1403.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using TClock = std::chrono::steady_clock;

double Seconds(TClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

double CpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string LoadAverage() {
  std::ifstream file("/proc/loadavg");
  std::string one, five, fifteen;
  file >> one >> five >> fifteen;
  return one + " " + five + " " + fifteen;
}

// Runs the window thread's events for a while: windows shown or hidden get painted or unmapped.
void Settle(int milliseconds) {
  QEventLoop loop;
  QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
  loop.exec();
}

// The largest lateness of a 10 ms timer on the window thread since Start.
class TLatenessProbe : public QObject {
public:
  TLatenessProbe() {
    Timer.setTimerType(Qt::PreciseTimer);
    Timer.setInterval(Interval);
    connect(&Timer, &QTimer::timeout, this, [this] { Tick(); });
  }
  void Start() {
    Worst = 0;
    Last = TClock::now();
    Timer.start();
  }
  // Counts the wait since the last tick too: a thread frozen to the very end shows.
  void Stop() {
    Tick();
    Timer.stop();
  }
  double WorstMilliseconds() const { return Worst; }

private:
  static constexpr int Interval = 10;
  void Tick() {
    const TClock::time_point now = TClock::now();
    Worst = std::max(Worst, Seconds(now - Last) * 1000.0 - Interval);
    Last = now;
  }
  QTimer Timer;
  TClock::time_point Last;
  double Worst = 0;
};

struct TCase {
  const char* Name;
  bool Turbo;
  bool Windows; // the core display and the trace window shown
  bool Traced;
  std::string Deck;
  unsigned long Passes; // of the deck's loop, three instructions each; also the count it prints
};

struct TRun {
  double Seconds = 0;
  double WindowCpu = 0;  // the window thread's processor time
  double ProcessCpu = 0; // all threads'
  double WorstLate = 0;  // ms
  size_t TraceLines = 0;
  int TraceRows = 0; // the lines the list view shows
};

class TBench {
public:
  explicit TBench(TProgram& program) : Program(program) {}

  TRun Run(const TCase& c) {
    TMainForm& console = *Program.Console();
    TTraceForm& trace = *Program.Trace();
    TReaderForm& reader = *Program.Reader();
    for (TWindowId id : {TWindowId::CharMap, TWindowId::Reader, TWindowId::Printer, TWindowId::Tape,
                         TWindowId::ScriptDisplay, TWindowId::ScriptEditor})
      if (QWidget* window = FindWindow(id)) window->hide();
    for (TWindowId id : {TWindowId::CoreDisplay, TWindowId::Trace})
      if (QWidget* window = FindWindow(id)) window->setVisible(c.Windows);

    Command(c.Turbo ? CmdTurboOn : CmdTurboOff);
    Command(CmdSystemReset);
    trace.ClearTraceList();
    trace.SetInstructionTrace(c.Traced);
    reader.OpenDialog = [deck = QString::fromStdString(c.Deck)](QWidget*, const QString&,
                                                                const QString&,
                                                                const QString&) { return deck; };
    reader.PBOpenClick();
    reader.PBLoadClick();
    if (State != InitialCard) throw std::runtime_error("the deck did not load: " + c.Deck);
    Settle(300);

    bool halted = false;
    TClock::time_point end;
    double windowCpuEnd = 0, processCpuEnd = 0;
    QEventLoop loop;
    QMetaObject::Connection stop =
        QObject::connect(&console, &TMainForm::ProcessorSuspended, &loop, [&] {
          end = TClock::now();
          windowCpuEnd = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
          processCpuEnd = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
          halted = true;
          loop.quit();
        });
    Probe.Start();
    const double windowCpu = CpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    const double processCpu = CpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
    const TClock::time_point start = TClock::now();
    Command(CmdPressStart);
    if (!halted) loop.exec();
    Probe.Stop();
    QObject::disconnect(stop);

    TRun run;
    run.Seconds = Seconds(end - start);
    run.WindowCpu = windowCpuEnd - windowCpu;
    run.ProcessCpu = processCpuEnd - processCpu;
    run.WorstLate = Probe.WorstMilliseconds();
    run.TraceLines = trace.Lines().Count();
    Settle(100); // the list view learns of the last lines in its next batch
    run.TraceRows = trace.LBLog->model()->rowCount();
    Check(c);
    trace.SetInstructionTrace(false);
    return run;
  }

private:
  static void Command(WPARAM code) {
    // On the window thread a send is a direct call.
    SendMessage(ConsoleWindow.load(), WM_CONSOLECOMMAND, code, 0);
  }

  // The run went to the deck's halt and printed the count of its passes.
  void Check(const TCase& c) const {
    if (State != ProgramHalt)
      throw std::runtime_error(std::string(c.Name) + ": the processor stopped but did not halt: " +
                               Program.Console()->LAStatus->text().toStdString());
    char count[16];
    std::snprintf(count, sizeof count, "%08lu", c.Passes);
    const TRecordList& lines = Program.Printer()->Device().PrintList();
    if (lines.empty() || lines.back().compare(0, 8, count) != 0)
      throw std::runtime_error(std::string(c.Name) + ": the printed count is not " + count);
  }

  TProgram& Program;
  TLatenessProbe Probe;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Max(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

double Min(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

int Bench(TProgram& program, int rounds, int tracedRuns) {
  const TCase cases[] = {
      {"turbo", true, false, false, WINDOW_BENCH_DECK, WINDOW_BENCH_PASSES},
      {"console", false, false, false, WINDOW_BENCH_DECK, WINDOW_BENCH_PASSES},
      {"windows", false, true, false, WINDOW_BENCH_DECK, WINDOW_BENCH_PASSES},
  };
  const TCase traced{
      "traced", false, true, true, WINDOW_BENCH_TRACED_DECK, WINDOW_BENCH_TRACED_PASSES};
  TBench bench(program);
  std::printf("load average before: %s\n", LoadAverage().c_str());
  std::printf("deck: %lu passes, %lu instructions; traced deck: %lu passes, %lu instructions\n\n",
              static_cast<unsigned long>(WINDOW_BENCH_PASSES), 3ul * WINDOW_BENCH_PASSES,
              static_cast<unsigned long>(WINDOW_BENCH_TRACED_PASSES),
              3ul * WINDOW_BENCH_TRACED_PASSES);
  std::printf("%-5s %-8s %9s %7s %11s %12s %11s %11s\n", "round", "case", "seconds", "MIPS",
              "window CPU", "process CPU", "worst late", "trace lines");

  auto print = [](int round, const TCase& c, const TRun& r) {
    std::printf("%-5d %-8s %9.3f %7.2f %10.1f%% %11.1f%% %8.1f ms %11zu\n", round, c.Name,
                r.Seconds, 3.0 * static_cast<double>(c.Passes) / r.Seconds / 1e6,
                100.0 * r.WindowCpu / r.Seconds, 100.0 * r.ProcessCpu / r.Seconds, r.WorstLate,
                r.TraceLines);
    std::fflush(stdout);
  };

  std::map<std::string, std::vector<double>> times, late, windowCpu;
  std::map<std::string, std::vector<double>> ratios; // a round's time over its turbo time
  for (int round = 1; round <= rounds; ++round) {
    std::map<std::string, double> thisRound;
    for (size_t i = 0; i < std::size(cases); ++i) {
      const TCase& c = cases[(i + static_cast<size_t>(round) - 1) % std::size(cases)];
      TRun r = bench.Run(c);
      print(round, c, r);
      times[c.Name].push_back(r.Seconds);
      late[c.Name].push_back(r.WorstLate);
      windowCpu[c.Name].push_back(100.0 * r.WindowCpu / r.Seconds);
      thisRound[c.Name] = r.Seconds;
    }
    for (const auto& [name, seconds] : thisRound)
      ratios[name].push_back(seconds / thisRound["turbo"]);
  }
  std::vector<TRun> tracedRunsDone;
  for (int i = 1; i <= tracedRuns; ++i) {
    TRun r = bench.Run(traced);
    print(i, traced, r);
    tracedRunsDone.push_back(r);
  }

  // The cost of a case against turbo three ways: the ratio of the medians, the median of each
  // round's ratio, and the ratio of the fastest runs (the least disturbed by the machine's load).
  std::printf("\n%-8s %9s %9s %9s %7s %30s %11s %11s\n", "", "", "", "", "", "slower than turbo by",
              "window", "worst");
  std::printf("%-8s %9s %9s %9s %7s %10s %9s %9s %11s %11s\n", "case", "median s", "min s", "max s",
              "spread", "medians", "rounds", "fastest", "CPU", "lateness");
  const double turbo = Median(times["turbo"]), turboMin = Min(times["turbo"]);
  for (const TCase& c : cases) {
    const std::vector<double>& t = times[c.Name];
    const double median = Median(t);
    char perRound[16] = "";
    if (std::strcmp(c.Name, "turbo") != 0)
      std::snprintf(perRound, sizeof perRound, "%+.1f%%", (Median(ratios[c.Name]) - 1) * 100);
    std::printf("%-8s %9.3f %9.3f %9.3f %6.0f%% %+9.1f%% %9s %+8.1f%% %10.1f%% %8.1f ms\n", c.Name,
                median, Min(t), Max(t), 100.0 * (Max(t) - Min(t)) / median,
                (median / turbo - 1) * 100, perRound, (Min(t) / turboMin - 1) * 100,
                Median(windowCpu[c.Name]), Max(late[c.Name]));
  }
  if (!tracedRunsDone.empty()) {
    std::vector<double> t, lateness;
    for (const TRun& r : tracedRunsDone) {
      t.push_back(r.Seconds);
      lateness.push_back(r.WorstLate);
    }
    const TRun& last = tracedRunsDone.back();
    std::printf("\ntraced: median %.3f s (%.0f lines/s), worst lateness %.1f ms (median %.1f ms); "
                "at the end %zu lines in the list, %d in the view (limit %zu)\n",
                Median(t), 3.0 * static_cast<double>(WINDOW_BENCH_TRACED_PASSES) / Median(t),
                Max(lateness), Median(lateness), last.TraceLines, last.TraceRows, TraceLimit);
  }
  std::printf("load average after: %s\n", LoadAverage().c_str());
  return 0;
}

void Usage() {
  std::fputs("usage: window_bench [--runs N] [--traced-runs N]\n"
             "  --runs N         rounds of the three untraced cases (default 7)\n"
             "  --traced-runs N  runs with instruction tracing on (default 3)\n",
             stderr);
}

} // namespace

int main(int argc, char** argv) {
  int rounds = 7, tracedRuns = 3;
  for (int i = 1; i < argc; ++i) {
    auto number = [&](int& value) {
      if (i + 1 >= argc) return false;
      char* end = nullptr;
      long n = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || n < 0 || n > 1000) return false;
      value = static_cast<int>(n);
      return true;
    };
    bool ok = false;
    if (std::strcmp(argv[i], "--runs") == 0) ok = number(rounds) && rounds > 0;
    if (std::strcmp(argv[i], "--traced-runs") == 0) ok = number(tracedRuns);
    if (!ok) {
      Usage();
      return 2;
    }
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') {
    std::fputs("window_bench: no display; run it under xvfb-run\n", stderr);
    return 2;
  }
  ProvideRuntimeFolder();

  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  InstallFontSubstitutes();

  // The program's directory, and the current one (its print file), is a folder of its own.
  QTemporaryDir folder;
  if (!folder.isValid() || !QFile::copy(QStringLiteral(WINDOW_BENCH_CMC),
                                        folder.filePath(QStringLiteral("TAVRO.CMC")))) {
    std::fputs("window_bench: cannot set up a temporary folder\n", stderr);
    return 1;
  }
  QDir::setCurrent(folder.path());

  TProgram program({}, folder.filePath(QStringLiteral("TAVRO")).toStdString());
  program.Start(true);
  int status = 1;
  // Queued behind the console's first activation, which Start has queued.
  QMetaObject::invokeMethod(
      &application,
      [&] {
        try {
          status = Bench(program, rounds, tracedRuns);
        } catch (const std::exception& e) {
          std::fprintf(stderr, "window_bench: %s\n", e.what());
          status = 1;
        }
        QCoreApplication::exit(status);
      },
      Qt::QueuedConnection);
  program.Run();
  program.Shutdown();
  return status;
}
