/*
 * Runs the assembler from the command line: it parses the arguments, reads the source into lines,
 * assembles them, reports each message as SOURCE:LINE, then writes the listing and the deck. Files
 * go through TAtomicFile in two steps. WriteLines finishes a file beside its target, and Replace
 * commits the finished files only at the end. A source with errors, or a deck that cannot be
 * built, gets its listing committed and no deck. A deck is committed only together with a listing
 * that was written whole, or with none asked for.
 */
#include "asm/Command.h"

#include "asm/Assembler.h"
#include "asm/Loader.h"
#include "core/Features.h"
#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

int Usage(std::ostream& err) {
  err << "usage: tavro-asm SOURCE [-o DECK.CRD] [-l LISTING] [--features LIST]\n"
         "Try 'tavro-asm --help'.\n";
  return 2;
}

// Writes the file whole beside its target, which it does not yet replace; null, with the reason
// told, when it cannot.
std::unique_ptr<TAtomicFile> WriteLines(const std::string& path,
                                        const std::vector<std::string>& lines, std::ostream& err) {
  try {
    auto file = std::make_unique<TAtomicFile>(path);
    for (const std::string& line : lines) {
      file->Write(line);
      file->Write("\n");
    }
    file->Finish();
    return file;
  } catch (const Exception& e) {
    err << "tavro-asm: " << e.what() << "\n";
    return nullptr;
  }
}

// Replaces the targets of files all written whole; false, with the reason told, when a rename
// fails.
bool Replace(const std::vector<TAtomicFile*>& files, std::ostream& err) {
  try {
    // A null entry, meaning no listing was asked for or it failed, is skipped. A Commit that
    // throws stops the loop, and files committed before it stay replaced.
    for (TAtomicFile* file : files)
      if (file != nullptr) file->Commit();
    return true;
  } catch (const Exception& e) {
    err << "tavro-asm: " << e.what() << "\n";
    return false;
  }
}

// A source that cannot be read to its end (a folder, a read error) is not taken as a short one.
bool ReadLines(const std::string& path, std::vector<std::string>& lines, std::ostream& err) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  struct stat info {};
  // The first failure wins: the errno of fopen, else that of fstat, else 0.
  int error = file == nullptr ? errno : ::fstat(::fileno(file), &info) != 0 ? errno : 0;
  // fopen can succeed on a directory, so fstat's mode turns it into EISDIR instead of an empty
  // source.
  if (error == 0 && S_ISDIR(info.st_mode)) error = EISDIR;
  std::string line;
  // Cleared so that a stale errno is not blamed for a read error found by ferror below.
  errno = 0;
  // Lines split on '\n' only, so a '\r' stays in the line. The loop never runs once an error is
  // set, so a null file is not read.
  for (int c; error == 0 && (c = std::getc(file)) != EOF;) {
    if (c != '\n') {
      line += static_cast<char>(c);
      continue;
    }
    lines.push_back(std::move(line));
    line.clear();
  }
  if (error == 0 && std::ferror(file)) error = errno != 0 ? errno : EIO;
  // A last line without '\n' is kept. "A\nB" gives two lines, while "A\n" gives one, with no empty
  // line after it.
  if (error == 0 && !line.empty()) lines.push_back(std::move(line));
  if (file != nullptr) std::fclose(file);
  if (error != 0) err << "tavro-asm: cannot read " << path << ": " << std::strerror(error) << "\n";
  return error == 0;
}

// The extension is replaced only when the last dot lies after the last slash: "src/prog.s" gives
// "src/prog.CRD", but "v.1/prog" gives "v.1/prog.CRD".
std::string DefaultDeckName(const std::string& source) {
  size_t slash = source.find_last_of('/');
  size_t dot = source.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return source + ".CRD";
  return source.substr(0, dot) + ".CRD";
}

} // namespace

std::string AssemblerHelp() {
  return "Usage: tavro-asm SOURCE [-o DECK.CRD] [-l LISTING] [--features LIST]\n"
         "Assembles a 1401 program written in Autocoder-like source into a card deck that loads\n"
         "itself: one statement a line, an optional label in column 1, a mnemonic, operands\n"
         "separated by commas and a comment after ;. Lines after END are copied into the deck\n"
         "as data cards.\n"
         "\n"
         "Options:\n"
         "  -o DECK.CRD      the deck to write (default: SOURCE with the extension .CRD)\n"
         "  -l LISTING       also write a listing: each line's address, the characters\n"
         "                   generated (^ marks a word mark) and the symbol table\n"
         "  --features LIST  processor features the program may use, comma-separated, or all:\n"
         "                   multiply-divide (M, D), move-record (MCM), bit-test (BBE)\n"
         "  --help           show this text\n"
         "\n"
         "Errors are reported as SOURCE:LINE: error: text, and no deck is written then; the\n"
         "listing is written in any case. A deck or listing replaces its file only when written\n"
         "whole, and a deck and its listing only both together.\n"
         "Exit status: 0 done, 1 errors in the source, a source that cannot be read, or a deck\n"
         "or listing that cannot be written, 2 bad arguments.\n";
}

int AssemblerCommand(const std::vector<std::string>& args, std::ostream& err) {
  std::string source, deckName, listingName;
  uint8_t features = NoFeatures;
  // An option whose value is missing, any other dash argument, an empty argument or a second
  // source ends in Usage. A repeated -o, -l or --features keeps its last value.
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--features" && i + 1 < args.size()) {
      std::string error;
      const std::optional<uint8_t> list = ParseFeatureList(args[++i], error);
      if (!list) {
        err << "tavro-asm: --features: " << error << "\n";
        return 2;
      }
      features = *list;
    } else if ((arg == "-o" || arg == "-l") && i + 1 < args.size()) {
      (arg == "-o" ? deckName : listingName) = args[++i];
    } else if (!arg.empty() && arg[0] != '-' && source.empty()) {
      source = arg;
    } else {
      return Usage(err);
    }
  }
  if (source.empty()) return Usage(err);
  if (deckName.empty()) deckName = DefaultDeckName(source);

  std::vector<std::string> lines;
  if (!ReadLines(source, lines, err)) return 1;

  TAssembly assembly = Assemble(lines, features);
  for (const TAsmMessage& m : assembly.Messages)
    err << source << ":" << m.Line << ": " << (m.Warning ? "warning: " : "error: ") << m.Text
        << "\n";
  // The listing is written even for a source with errors; when there is a deck, both are written
  // before either is replaced, so that a build tool never finds a new deck beside an old listing
  // or the reverse.
  std::unique_ptr<TAtomicFile> listing;
  if (!listingName.empty()) listing = WriteLines(listingName, FormatListing(assembly), err);
  // True when no listing was asked for or it was written whole; a failed listing keeps the deck
  // from being committed.
  const bool listed = listingName.empty() || listing != nullptr;
  std::vector<std::string> deck;
  // BuildDeck may throw; the listing is then still committed, no deck is written, and the exit is
  // 1.
  try {
    if (!assembly.Failed()) deck = BuildDeck(assembly);
  } catch (const Exception& e) {
    err << "tavro-asm: " << e.what() << "\n";
    // The result of Replace is not needed here, since the exit status is 1 either way.
    Replace({listing.get()}, err);
    return 1;
  }
  if (assembly.Failed()) {
    Replace({listing.get()}, err);
    return 1;
  }
  std::unique_ptr<TAtomicFile> deckFile = WriteLines(deckName, deck, err);
  // A written deck is left uncommitted when the listing failed, so the two are never out of step.
  if (deckFile == nullptr || !listed) return 1;
  return Replace({listing.get(), deckFile.get()}, err) ? 0 : 1;
}
