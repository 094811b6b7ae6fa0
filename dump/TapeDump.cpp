#include "dump/TapeDump.h"

#include "charsets/IBMChars.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// At least six upper-case hexadecimal digits.
void AppendHex6(std::string& out, int64_t value) {
  char digits[16];
  int n = 0;
  auto rest = static_cast<uint64_t>(value);
  do {
    digits[n++] = "0123456789ABCDEF"[rest & 15];
    rest >>= 4;
  } while (rest != 0);
  while (n < 6)
    digits[n++] = '0';
  while (n > 0)
    out += digits[--n];
}

// What each BCD byte shows: its character, the marker for a parity error, or 0 for a tape mark.
constexpr std::array<char, 256> BuildShown() {
  std::array<char, 256> shown{};
  for (unsigned byte = 0; byte < 256; ++byte) {
    const unsigned code = byte & 0x3F;
    if ((std::popcount(byte & 0x7Fu) & 1) != 0)
      shown[byte] = ParityErrorMarker;
    else
      shown[byte] = code == TapeMarkCode ? '\0' : MapChars[code];
  }
  return shown;
}
constexpr std::array<char, 256> Shown = BuildShown();

} // namespace

TTapeBlockReader::TTapeBlockReader(std::vector<uint8_t> image, TTapeLayout layout)
    : Image(std::move(image)) {
  State.Layout = layout;
  State.Reset();
}

std::optional<TTapeBlock> TTapeBlockReader::ReadBlock() {
  if (Finished) return std::nullopt;
  TTapeBlock block;
  block.Offset = static_cast<int64_t>(Image.Position());
  if (State.Layout == TTapeLayout::MT) {
    for (;;) {
      // The end of the image after a whole record ends the listing as a tape mark does.
      if (State.MTLength == 0 && Image.AtEnd()) break;
      const uint8_t code = ReadMTChar(Image, State);
      if (code == EndOfData || code == EndOfRecord || code == TapeMarkCode) break;
      if (block.Text.empty()) {
        // The record is in the reader's buffer by now, its length words and pad read past.
        const int64_t record =
            static_cast<int64_t>(Image.Position()) - 4 - (State.MTLength & 1) - State.MTLength;
        block.Offset = record + State.MTIndex - 2;
      }
      block.Text += MapChars[code];
    }
  } else {
    // A byte with the record-start bit begins the next block, unless it is the first byte read
    // at a record start; a tape mark ends the block and is read past.
    const std::vector<uint8_t>& bytes = Image.Bytes();
    const size_t start = Image.Position(), size = bytes.size();
    size_t pos = start, end = start;
    for (; pos < size; ++pos) {
      const uint8_t byte = bytes[pos];
      if ((byte & BCDRecordStart) && !(pos == start && State.AtRecordStart)) break;
      if (Shown[byte] == '\0') {
        ++pos;
        break;
      }
      end = pos + 1;
    }
    if (pos < size && pos > start && (bytes[pos] & BCDRecordStart) && end == pos)
      State.AtRecordStart = true;
    else if (pos > start)
      State.AtRecordStart = false;
    block.Text.resize(end - start);
    for (size_t i = start; i < end; ++i)
      block.Text[i - start] = Shown[bytes[i]];
    Image.Seek(pos);
  }
  if (block.Text.empty()) {
    Finished = true;
    return std::nullopt;
  }
  block.Size = static_cast<int32_t>(std::min<size_t>(block.Text.size(), INT32_MAX));
  return block;
}

void TDumpListing::Add(TTapeBlock block) {
  FirstLines.push_back(Lines);
  Lines += LinesOf(block);
  Blocks.push_back(std::move(block));
}

void TDumpListing::Clear() {
  Blocks.clear();
  FirstLines.clear();
  Lines = 0;
}

void AppendHeaderText(std::string& out, const TTapeBlock& block) {
  out += " Block Offset=";
  AppendHex6(out, block.Offset);
  out += " Size=";
  out += std::to_string(block.Size);
}

void AppendDataText(std::string& out, const TTapeBlock& block, size_t run) {
  const size_t start = run * DumpLineChars;
  out += ' ';
  AppendHex6(out, block.Offset + static_cast<int64_t>(start));
  out += ' ';
  const std::string_view chars = std::string_view(block.Text).substr(start, DumpLineChars);
  for (size_t i = 0; i < chars.size(); i += 8) {
    out.append(chars.substr(i, 8));
    if (i + 8 <= chars.size()) out += ' ';
  }
}

std::string HeaderText(const TTapeBlock& block) {
  std::string text;
  AppendHeaderText(text, block);
  return text;
}

std::string DataText(const TTapeBlock& block, size_t run) {
  std::string text;
  AppendDataText(text, block, run);
  return text;
}

std::string TDumpListing::Line(size_t line) const {
  // The block whose header is the last at or before the line.
  const auto next = std::upper_bound(FirstLines.begin(), FirstLines.end(), line);
  const size_t index = static_cast<size_t>(next - FirstLines.begin()) - 1;
  const size_t within = line - FirstLines[index];
  const TTapeBlock& block = Blocks[index];
  return within == 0 ? "H" + HeaderText(block) : "D" + DataText(block, within - 1);
}

std::optional<size_t> TDumpListing::Find(std::string_view text, std::optional<size_t> after) const {
  if (text.empty()) return std::nullopt;
  std::optional<size_t> first;
  for (size_t b = 0; b < Blocks.size(); ++b) {
    const std::string& chars = Blocks[b].Text;
    for (size_t p = chars.find(text); p != std::string::npos; p = chars.find(text, p + 1)) {
      const size_t line = FirstLines[b] + 1 + p / DumpLineChars;
      if (!first) first = line;
      if (!after || line > *after) return line;
    }
  }
  return first;
}

std::vector<uint8_t> ReadTapeFile(const std::string& fileName) {
  auto cannot = [&fileName](int error) {
    return ETapeImage("Tape file cannot be read: " + fileName + ": " + std::strerror(error));
  };
  const int handle = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw ETapeImage("Tape file not found: " + fileName);
    throw cannot(errno);
  }
  struct Closer {
    int Handle;
    ~Closer() { ::close(Handle); }
  } closer{handle};
  struct stat info {};
  if (::fstat(handle, &info) != 0) throw cannot(errno);
  if (S_ISDIR(info.st_mode)) throw cannot(EISDIR);
  const size_t limit = TapeImageLimit();
  const bool sized = S_ISREG(info.st_mode) && info.st_size > 0;
  if (sized && static_cast<uintmax_t>(info.st_size) > limit)
    throw ETapeImage(TapeTooLargeMessage(fileName, static_cast<size_t>(info.st_size), limit));
  std::vector<uint8_t> bytes;
  try {
    const size_t first = sized ? static_cast<size_t>(info.st_size) + 1 : 65536;
    bytes.reserve(first);
    // A large image on huge pages: a first touch of each 4 KB page costs more than reading it.
    constexpr uintptr_t Huge = uintptr_t{2} << 20;
    const auto begin = (reinterpret_cast<uintptr_t>(bytes.data()) + Huge - 1) & ~(Huge - 1);
    const auto end = (reinterpret_cast<uintptr_t>(bytes.data()) + first) & ~(Huge - 1);
    if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
    bytes.resize(first);
    size_t size = 0;
    for (;;) {
      // A device (/dev/zero) has no size: it is read up to the limit.
      if (size > limit) throw ETapeImage(TapeTooLargeMessage(fileName, 0, limit));
      if (size == bytes.size()) bytes.resize(std::min(bytes.size() * 2, limit + 1));
      const ssize_t n = ::read(handle, bytes.data() + size, bytes.size() - size);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw cannot(errno);
      if (n == 0) break;
      size += static_cast<size_t>(n);
    }
    bytes.resize(size);
  } catch (const std::bad_alloc&) {
    throw ETapeImage("Not enough memory for tape file " + fileName);
  }
  return bytes;
}
