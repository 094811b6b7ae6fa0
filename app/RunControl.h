#pragma once
// Carries out what the command line asks of the windowed program once the console's first
// activation has set the machine up: core size, sense switches, Turbo and tracing; for a card
// deck, the deck is loaded into the hopper, the Load key pressed and the processor started in Run
// mode, as the operator would with the card read-punch's Deck and Load and the console's Start.
//
// Window thread only.
#include "machine/CommandLine.h"

#include <QObject>

class TProgram;

class TRunControl : public QObject {
public:
  TRunControl(TProgram& program, TCommandLine line);

  // After the first activation.
  void Begin();

private:
  TProgram& Program;
  TCommandLine Line;
};
