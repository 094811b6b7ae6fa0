#pragma once
// The command tavro-asm SOURCE [-o DECK.CRD] [-l LISTING]. Without -o the deck is SOURCE with
// the extension .CRD. Messages go to err as "SOURCE:LINE: error: text". The listing is written
// even when the source has errors; the deck only when it has none. Each replaces its file only
// when written whole, and a deck and its listing only both together: a failed write leaves both
// earlier files as they were.
#include <ostream>
#include <string>
#include <vector>

// What tavro-asm --help shows.
std::string AssemblerHelp();

// Returns the exit status: 0 done, 1 errors in the source or a file that cannot be read or
// written, 2 bad arguments.
int AssemblerCommand(const std::vector<std::string>& args, std::ostream& err);
