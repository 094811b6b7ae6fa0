// tavro-asm SOURCE [-o DECK.CRD] [-l LISTING] [--features LIST]: assembles a 1401 program into a
// self-loading deck.
#include "asm/Command.h"

#include <iostream>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "-h" || args[0] == "--help")) {
    std::cout << AssemblerHelp();
    return 0;
  }
  return AssemblerCommand(args, std::cerr);
}
