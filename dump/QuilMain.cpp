// QUIL, the tape dump tool: a window that lists a tape image, or the listing on stdout.
//
//   quil [FILE]               the window; Dump lists FILE ("D1401TP.BCD" by default)
//   quil --print [FILE]       the listing on stdout
//   quil --find TEXT [FILE]   the line Find would select first, on stdout
//   quil --help               what follows, on stdout
//
// Without a display the window cannot open (the toolkit would abort): quil [FILE] then prints the
// listing, as --print does, and says so on stderr.
//
// Exit status: 0 done, 1 --find found nothing, 2 a bad command line, an image that cannot be read
// or is too large (TapeImageLimit), or memory run out, 3 the listing could not be written.
#include "dump/MainForm.h"
#include "dump/TapeDump.h"
#include "platform/Display.h"

#include <QApplication>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* DefaultFile = "D1401TP.BCD";
constexpr int ExitNotFound = 1, ExitBadInput = 2, ExitNotWritten = 3;

int Usage() {
  std::cerr << "usage: quil [FILE]\n"
               "       quil --print [FILE]\n"
               "       quil --find TEXT [FILE]\n"
               "FILE is a tape image, \"D1401TP.BCD\" by default; a name holding \".MT\" or "
               "ending in \".TAP\" is read as an MT image (SimH .tap), any other as BCD.\n";
  return ExitBadInput;
}

const char* const Help =
    "Usage: quil [FILE]\n"
    "  or:  quil --print [FILE]\n"
    "  or:  quil --find TEXT [FILE]\n"
    "The tape dump tool of TAVRO: lists the records of a tape image as character dumps with\n"
    "byte offsets, in a window or on stdout. FILE is a tape image, D1401TP.BCD by default; a\n"
    "name holding .MT or ending in .TAP is read as an MT image (SimH's .tap format), any other\n"
    "as a BCD image; a .TAP image that does not begin as MT does (a tape saved by TAVRO from a\n"
    "BCD reel) is read as BCD.\n"
    "Each record is listed as a header (Block Offset= its byte offset in hexadecimal, Size=\n"
    "its characters) and lines of up to 80 characters, each with its byte offset. The\n"
    "listing ends at the first tape mark; in a BCD image a byte with a parity error shows\n"
    "as ~.\n"
    "\n"
    "Options:\n"
    "  --print          write the listing on stdout instead of showing the window\n"
    "  --find TEXT      write the first line holding TEXT (in upper case) on stdout\n"
    "  --help           show this text\n"
    "Without a display, quil [FILE] writes the listing on stdout as --print does.\n"
    "\n"
    "An image is read whole: one larger than 1 GiB, half the memory or a quarter of the\n"
    "address-space limit (ulimit -v) is refused, and a device such as /dev/zero is read\n"
    "only up to that.\n"
    "\n"
    "Exit status: 0 done, 1 --find found nothing, 2 a bad command line, an image that\n"
    "cannot be read or is too large, or memory run out, 3 the listing could not be written.\n";

// Writes the listing through one large buffer; the first failure is kept for the end.
class TOutput {
public:
  TOutput() { Buffer.reserve(Capacity + 4096); }
  // The text of the next line goes here, then End.
  std::string& Text() { return Buffer; }
  void End() {
    Buffer += '\n';
    if (Buffer.size() >= Capacity) Flush();
  }
  // 0, or the exit status for a listing that could not be written.
  int Finish() {
    Flush();
    if (Error == 0 && std::fflush(stdout) != 0) Error = errno != 0 ? errno : EIO;
    if (Error == 0) return 0;
    std::cerr << "quil: the listing could not be written: " << std::strerror(Error) << "\n";
    return ExitNotWritten;
  }

private:
  void Flush() {
    if (Error == 0 && !Buffer.empty() &&
        std::fwrite(Buffer.data(), 1, Buffer.size(), stdout) != Buffer.size())
      Error = errno != 0 ? errno : EIO;
    Buffer.clear();
  }
  static constexpr size_t Capacity = 1 << 20;
  std::string Buffer;
  int Error = 0;
};

// Lists the image block by block without keeping the blocks; find: stop at the first line that
// holds the text and write that line alone.
int ListFile(const std::string& fileName, const std::optional<std::string>& find) {
  TOutput out;
  try {
    std::vector<uint8_t> image = ReadTapeFile(fileName);
    const TTapeLayout layout = LayoutForImage(fileName, image, TTapeLayout::BCD);
    TTapeBlockReader reader(std::move(image), layout);
    while (std::optional<TTapeBlock> block = reader.ReadBlock()) {
      if (find) {
        const size_t p = block->Text.find(*find);
        if (p == std::string::npos) continue;
        AppendDataText(out.Text(), *block, p / DumpLineChars);
        out.End();
        return out.Finish();
      }
      AppendHeaderText(out.Text(), *block);
      out.End();
      for (size_t run = 0; run * DumpLineChars < block->Text.size(); ++run) {
        AppendDataText(out.Text(), *block, run);
        out.End();
      }
    }
  } catch (const ETapeImage& e) {
    out.Finish();
    std::cerr << "quil: " << e.what() << "\n";
    return ExitBadInput;
  } catch (const std::bad_alloc&) {
    out.Finish();
    std::cerr << "quil: not enough memory to list " << fileName << "\n";
    return ExitBadInput;
  }
  if (const int status = out.Finish(); status != 0) return status;
  return find ? ExitNotFound : 0;
}

int Run(int argc, char* argv[]) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << Help;
    return 0;
  }
  if (!args.empty() && (args[0] == "--print" || args[0] == "--find")) {
    std::optional<std::string> find;
    size_t next = 1;
    if (args[0] == "--find") {
      if (args.size() < 2) return Usage();
      // Trimmed and in upper case, as the window's find box takes it.
      std::string text = args[1];
      text.erase(0, text.find_first_not_of(' '));
      text.erase(text.find_last_not_of(' ') + 1);
      for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
      if (text.empty()) return Usage();
      find = text;
      next = 2;
    }
    if (args.size() > next + 1) return Usage();
    return ListFile(args.size() > next ? args[next] : DefaultFile, find);
  }
  if (args.size() > 1 || (!args.empty() && args[0].starts_with("-"))) return Usage();
  const std::string file = args.empty() ? DefaultFile : args[0];
  if (!HaveDisplay()) {
    std::cerr << "quil: no display found; writing the listing on stdout\n";
    return ListFile(file, std::nullopt);
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("QUIL"));
  TMainForm form(file);
  form.show();
  return QApplication::exec();
}

} // namespace

int main(int argc, char* argv[]) {
  // Memory may run out anywhere (under ulimit -v, say): a message and a status, not an abort.
  try {
    return Run(argc, argv);
  } catch (const std::bad_alloc&) {
    std::fputs("quil: not enough memory\n", stderr);
    return ExitBadInput;
  }
}
