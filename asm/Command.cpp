#include "asm/Command.h"

#include "asm/Assembler.h"
#include "asm/Loader.h"
#include "platform/Exception.h"

#include <fstream>

namespace {

int Usage(std::ostream& err) {
  err << "usage: tavro-asm SOURCE [-o DECK.CRD] [-l LISTING]\n";
  return 2;
}

bool WriteLines(const std::string& path, const std::vector<std::string>& lines, std::ostream& err) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines)
    out << line << '\n';
  out.close();
  if (!out) err << "tavro-asm: cannot write " << path << "\n";
  return static_cast<bool>(out);
}

std::string DefaultDeckName(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return source + ".CRD";
  return source.substr(0, dot) + ".CRD";
}

} // namespace

int AssemblerCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::string source, deckName, listingName;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if ((arg == "-o" || arg == "-l") && i + 1 < args.size()) {
      (arg == "-o" ? deckName : listingName) = args[++i];
    } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
      source = arg;
    } else {
      return Usage(err);
    }
  }
  if (source.empty()) return Usage(err);
  if (deckName.empty()) deckName = DefaultDeckName(source);

  std::ifstream in(source, std::ios::binary);
  if (!in) {
    err << "tavro-asm: cannot read " << source << "\n";
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(line);

  TAssembly assembly = Assemble(lines);
  for (const TAsmMessage& m : assembly.Messages)
    err << source << ":" << m.Line << ": " << (m.Warning ? "warning: " : "error: ") << m.Text
        << "\n";
  bool written = listingName.empty() || WriteLines(listingName, FormatListing(assembly), err);
  if (assembly.Failed()) return 1;
  std::vector<std::string> deck;
  try {
    deck = BuildDeck(assembly);
  } catch (const Exception& e) {
    err << "tavro-asm: " << e.what() << "\n";
    return 1;
  }
  return WriteLines(deckName, deck, err) && written ? 0 : 1;
}
