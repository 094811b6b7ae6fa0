#pragma once
// Runs assembled decks on the machine core, on the test's thread: a card reader that reads cards
// into 1-80 and punches 101-180, a printer that collects 201-332, the Load key, and a run to the
// stop. Device requests are handled on the sender's thread, the test's.
#include "asm/Assembler.h"
#include "asm/Loader.h"
#include "support/MachineFixture.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

// Failure messages show a cell as its character, with "^" for a word mark.
inline void PrintTo(const TAsmCell& cell, std::ostream* os) {
  *os << '"' << ShowCells({cell}) << '"';
}

class TTestReader : public TDevice {
public:
  void HandleRequest(const TDeviceRequest& r) override {
    if (Empty) return;
    if (r.Op == ReaderRead) Read();
    if (r.Op == ReaderPunch) {
      std::string card;
      for (unsigned ad = 101; ad <= 180; ++ad)
        card += BcdToAscii(CoreRead(ad));
      Punched.push_back(card);
    }
  }

  // Positions 1-80 keep their word marks; an empty hopper stops the machine.
  void Read() {
    if (Hopper.empty()) {
      Empty = true;
      SetStop(MachineCheck, "Card reader empty");
      return;
    }
    std::string card = Hopper.front();
    Hopper.pop_front();
    card.resize(80, ' ');
    for (unsigned column = 1; column <= 80; ++column)
      CoreWrite(column, AsciiToBcdOf(card[column - 1]));
  }

  std::deque<std::string> Hopper;
  std::vector<std::string> Punched;
  bool Empty = false;
};

class TTestPrinter : public TDevice {
public:
  void HandleRequest(const TDeviceRequest& r) override {
    if (r.Op == PrinterPrint) {
      std::string line;
      for (unsigned ad = 201; ad <= 332; ++ad)
        line += BcdToAscii(CoreRead(ad));
      line.erase(line.find_last_not_of(' ') + 1);
      Lines.push_back(line);
    }
    if (r.Op == PrinterLineCountRequest) PrinterLineCount = static_cast<uint16_t>(Lines.size());
  }
  std::vector<std::string> Lines;
};

class DeckTest : public MachineTest {
protected:
  void SetUp() override {
    MachineTest::SetUp();
    ReaderDevice = &Reader;
    PrinterDevice = &Printer;
  }

  // Assembles the source; the test fails on any error.
  static TAssembly AssembleOk(const std::vector<std::string>& source) {
    TAssembly a = Assemble(source);
    for (const TAsmMessage& m : a.Messages)
      ADD_FAILURE() << "line " << m.Line << (m.Warning ? ": warning: " : ": error: ") << m.Text;
    return a;
  }

  // The Load key: clear 1-80 and their word marks, word mark at 1, read the first card.
  void Load(const std::vector<std::string>& deck) {
    Reader.Hopper.assign(deck.begin(), deck.end());
    for (unsigned ad = 1; ad <= 80; ++ad)
      CoreWriteBoth(ad, false, 0);
    CoreWriteWM(1, true);
    Reader.Read();
    if (State != MachineCheck) State = InitialCard;
  }

  // Start from 1 and run until the machine stops; a run that goes on for seconds is stopped as
  // the operator would.
  void Start() {
    IAR = 1;
    State = Running;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    std::thread watchdog([&] {
      std::unique_lock<std::mutex> l(lock);
      if (!done.wait_for(l, std::chrono::seconds(20), [&] { return finished; })) {
        StopMessage = "Operator Halt at";
        State = OperatorHalt;
      }
    });
    try {
      RunLoop();
    } catch (const E1401Exception& e) {
      if (dynamic_cast<const EProcessCheck*>(&e) != nullptr) State = MachineCheck;
      StopMessage = e.Message() + std::to_string(e.Address);
    }
    {
      std::lock_guard<std::mutex> l(lock);
      finished = true;
    }
    done.notify_one();
    watchdog.join();
  }

  // Assembles, loads and runs; returns the assembly for further checks.
  TAssembly RunSource(const std::vector<std::string>& source) {
    TAssembly a = AssembleOk(source);
    if (a.Failed()) return a;
    Load(BuildDeck(a));
    Start();
    return a;
  }

  // The cell at address as the machine holds it.
  static TAsmCell CellAt(unsigned address) {
    uint16_t cell = Core[address].load();
    return {static_cast<uint8_t>(cell & CellCode), (cell & CellWM) != 0};
  }

  TTestReader Reader;
  TTestPrinter Printer;
};
