#pragma once
// The tape dump without its window: an image read whole, cut into blocks (one per record) and
// listed as a header line and lines of up to 80 characters per block. The window and the command
// line (quil --print, quil --find) both list through this. Standard C++ alone, no toolkit.
//
// BCD images are read as the tape drives read them, but a byte 13 is an ordinary byte and a byte
// with a parity error shows as ParityErrorMarker instead of failing. MT images (SimH's ".tap") are
// read with the drives' own reader. The listing ends at the first tape mark or the image's end.
//
// Listing lines are made on demand from the blocks, so a listing of a large image holds the blocks'
// characters once and no line texts.
#include "tape/TapeImage.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Shown for a BCD byte whose bits 0-6 hold an odd number of 1 bits: not one of the 64 characters.
constexpr char ParityErrorMarker = '~';
constexpr size_t DumpLineChars = 80;

struct TTapeBlock {
  int64_t Offset = 0; // byte offset in the image of the record's first byte
  int32_t Size = 0;   // characters
  std::string Text;   // one host character per tape character
};

// Reads blocks from an image, one at a time.
class TTapeBlockReader {
public:
  TTapeBlockReader(std::vector<uint8_t> image, TTapeLayout layout);
  // The next block; nothing at a tape mark or at the end of the image. Throws ETapeImage for an
  // MT image that breaks its layout.
  std::optional<TTapeBlock> ReadBlock();
  bool Done() const { return Finished; }
  size_t Position() const { return Image.Position(); }
  size_t Size() const { return Image.Size(); }

private:
  TTapeImage Image;
  TTapeReadState State;
  bool Finished = false;
};

// The listed blocks and their lines. Line 0 is the first block's header.
class TDumpListing {
public:
  void Add(TTapeBlock block);
  void Clear();
  size_t LineCount() const { return Lines; }
  size_t BlockCount() const { return Blocks.size(); }
  const TTapeBlock& Block(size_t index) const { return Blocks[index]; }
  // The line as the list holds it: "H" for a block header, "D" for a data line, then its text.
  std::string Line(size_t line) const;
  // The next line after `after` (from the top when none) at which a block holds text, wrapping
  // round to the first; nothing when no block holds it or text is empty. A block holding the text
  // more than once offers each occurrence's line.
  std::optional<size_t> Find(std::string_view text, std::optional<size_t> after) const;

  static size_t LinesOf(const TTapeBlock& block) {
    return 1 + (static_cast<size_t>(block.Size) + DumpLineChars - 1) / DumpLineChars;
  }

private:
  std::vector<TTapeBlock> Blocks;
  std::vector<size_t> FirstLines; // each block's header line
  size_t Lines = 0;
};

// "Block Offset=..." and data lines, without their kind letter, as `quil --print` writes them.
std::string HeaderText(const TTapeBlock& block);
std::string DataText(const TTapeBlock& block, size_t run);
// The same, added to out.
void AppendHeaderText(std::string& out, const TTapeBlock& block);
void AppendDataText(std::string& out, const TTapeBlock& block, size_t run);

// The image of a file, whole. Throws ETapeImage "Tape file not found: <name>" when the file is not
// there, or "Tape file cannot be read: <name>: <reason>" (a folder, no permission, a read error).
std::vector<uint8_t> ReadTapeFile(const std::string& fileName);
