#include "unitrecord/RecordList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

namespace {
// A length in groups of seven bits, low first, the top bit set on all but the last.
size_t LengthBytes(size_t length) {
  size_t n = 1;
  while (length >= 0x80) {
    length >>= 7;
    ++n;
  }
  return n;
}

char* PutLength(char* out, size_t length) {
  while (length >= 0x80) {
    *out++ = static_cast<char>(length | 0x80);
    length >>= 7;
  }
  *out++ = static_cast<char>(length);
  return out;
}

const char* GetLength(const char* in, size_t& length) {
  length = 0;
  for (unsigned shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(*in++);
    length |= static_cast<size_t>(byte & 0x7F) << shift;
    if ((byte & 0x80) == 0) return in;
  }
}
} // namespace

TRecordList::TRecordList(std::initializer_list<std::string_view> records) {
  for (std::string_view record : records)
    push_back(record);
}

TRecordList::TRecordList(size_t count, std::string_view record) {
  append(count, record);
}

TRecordList::TRecordList(const TRecordList& other) {
  for (std::string_view record : other)
    push_back(record);
}

TRecordList& TRecordList::operator=(const TRecordList& other) {
  if (this != &other) {
    TRecordList copy(other);
    *this = std::move(copy);
  }
  return *this;
}

TRecordList& TRecordList::operator=(TRecordList&& other) noexcept {
  if (this != &other) {
    Blocks = std::move(other.Blocks);
    Kept = std::move(other.Kept);
    Head = std::exchange(other.Head, 0);
    End = std::exchange(other.End, 0);
    HeadPlace = std::exchange(other.HeadPlace, {});
    BackPlace = std::exchange(other.BackPlace, {});
    other.clear();
  }
  return *this;
}

TRecordList::TBlock::TBlock(size_t size) : Size(size) {
  Data = size >= BigThreshold ? static_cast<char*>(BigAllocate(size)) : new char[size];
}

TRecordList::TBlock& TRecordList::TBlock::operator=(TBlock&& other) noexcept {
  if (this != &other) {
    reset();
    Used = std::exchange(other.Used, 0);
    Data = std::exchange(other.Data, nullptr);
    Size = std::exchange(other.Size, 0);
  }
  return *this;
}

void TRecordList::TBlock::reset() noexcept {
  if (Data == nullptr) return;
  if (Size >= BigThreshold)
    BigFree(Data, Size);
  else
    delete[] Data;
  Data = nullptr;
}

std::string_view TRecordList::View(TPlace place) const {
  size_t length;
  const char* text = GetLength(Blocks[place.Block].get() + place.Offset, length);
  return {text, length};
}

TRecordList::TPlace TRecordList::Next(TPlace place) const {
  const char* start = Blocks[place.Block].get() + place.Offset;
  size_t length;
  const char* text = GetLength(start, length);
  place.Offset += static_cast<uint32_t>(text - start + static_cast<ptrdiff_t>(length));
  // No block is left empty: a block's end is the next block's first record.
  if (place.Offset >= Blocks[place.Block].Used) place = {place.Block + 1, 0};
  return place;
}

TRecordList::TPlace TRecordList::Locate(size_t n) const {
  return n + 1 == End ? BackPlace : Walk(n);
}

TRecordList::TPlace TRecordList::Walk(size_t n) const {
  // The kept place may lie before the front, in a block already freed: start at the front then.
  size_t from = n - n % Stride;
  TPlace place = Kept[from / Stride];
  if (from < Head) {
    from = Head;
    place = HeadPlace;
  }
  for (; from < n; ++from)
    place = Next(place);
  return place;
}

std::string_view TRecordList::operator[](size_t index) const {
  return View(Locate(Head + index));
}

void TRecordList::push_back(std::string_view record) {
  if (record.size() > UINT32_MAX / 2) throw std::length_error("record too long");
  const size_t need = LengthBytes(record.size()) + record.size();
  if (Blocks.empty() || Blocks.back().get() == nullptr ||
      Blocks.back().size() - Blocks.back().Used < need) {
    // A record longer than a block has a block of its own size; none straddles two.
    const size_t size = Blocks.size() < SmallBlocks ? BlockSize : BigPieceSize;
    if (Blocks.size() >= UINT32_MAX) throw std::length_error("record list too long");
    Blocks.emplace_back(std::max(size, need));
  }
  TBlock& block = Blocks.back();
  const TPlace place{static_cast<uint32_t>(Blocks.size() - 1), static_cast<uint32_t>(block.Used)};
  if (End % Stride == 0) Kept.push_back(place);
  char* text = PutLength(block.get() + block.Used, record.size());
  if (!record.empty()) std::memcpy(text, record.data(), record.size());
  block.Used += need;
  if (End == Head) HeadPlace = place;
  BackPlace = place;
  ++End;
}

void TRecordList::append(size_t count, std::string_view record) {
  for (size_t i = 0; i < count; ++i)
    push_back(record);
}

void TRecordList::pop_front() {
  if (size() == 1) return clear();
  const TPlace taken = HeadPlace;
  HeadPlace = Next(HeadPlace);
  ++Head;
  for (uint32_t b = taken.Block; b < HeadPlace.Block; ++b)
    Blocks[b].reset();
}

void TRecordList::pop_back() {
  if (size() == 1) return clear();
  // The last record ends its block, the last: the block gives its bytes back.
  const TPlace taken = BackPlace;
  Blocks[taken.Block].Used = taken.Offset;
  if (taken.Offset == 0) Blocks.pop_back();
  if ((End - 1) % Stride == 0) Kept.pop_back();
  --End;
  BackPlace = Walk(End - 1);
}

void TRecordList::clear() {
  Blocks.clear();
  Kept.clear();
  Head = End = 0;
  HeadPlace = BackPlace = {};
}

bool TRecordList::operator==(const TRecordList& other) const {
  return size() == other.size() && std::equal(begin(), end(), other.begin());
}

size_t TRecordList::Footprint() const {
  size_t bytes = Kept.capacity() * sizeof(TPlace);
  for (const TBlock& block : Blocks)
    if (block.get() != nullptr) bytes += block.size();
  return bytes;
}
