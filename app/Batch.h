#pragma once
// Batch mode: the machine run without windows, without a display and without the window toolkit.
//
// The command line is carried out as the console would: the settings read, core size, sense
// switches, Turbo and tracing set; a card deck is loaded into the hopper, the Load key pressed and
// the processor started in Run mode. The run ends when the processor stops, or is stopped (the
// time-out, or SIGTERM, SIGINT or SIGHUP, as the console's Stop would); then the output is saved,
// the console's final status line goes to stderr and the exit status tells the outcome.
// A script (any file that is no card deck) runs instead until it has ended and the processor has
// stopped; its exit status tells whether a script error ended a script (scripts/ScriptBatch.h).
#include "machine/CommandLine.h"

#include <string>

// Exit statuses of a batch run.
constexpr int ExitHalted = 0;       // the program stopped at a halt instruction
constexpr int ExitStopped = 1;      // any other stop: a machine check, the card reader empty, ...
                                    // for a script: a script error
constexpr int ExitUsage = 2;        // a bad command line, or a file that cannot be used
constexpr int ExitTimedOut = 3;     // the time-out was reached
constexpr int ExitNotSaved = 4;     // the output (print, punch or trace file) could not be saved
constexpr int ExitSignalBase = 128; // + the signal number: ended by SIGTERM, SIGINT or SIGHUP

// programFile: the running program's file, which names the settings and control files. Returns the
// exit status; the machine is left running idle, for the process to end at once (std::_Exit).
int RunBatch(const TCommandLine& line, const std::string& programFile);
