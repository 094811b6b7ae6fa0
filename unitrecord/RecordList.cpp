#include "unitrecord/RecordList.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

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
    Refs = std::move(other.Refs);
    Used = std::exchange(other.Used, 0);
    Capacity = std::exchange(other.Capacity, 0);
    Head = std::exchange(other.Head, 0);
    other.clear();
  }
  return *this;
}

TRecordList::TBlock::TBlock(uint32_t size) : Size(size) {
  Data = size >= BigThreshold ? static_cast<char*>(BigAllocate(size)) : new char[size];
}

TRecordList::TBlock& TRecordList::TBlock::operator=(TBlock&& other) noexcept {
  if (this != &other) {
    reset();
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

void TRecordList::push_back(std::string_view record) {
  if (record.size() > UINT32_MAX) throw std::length_error("record too long");
  const auto length = static_cast<uint32_t>(record.size());
  if (length == 0) {
    Refs.push_back({0, 0, 0});
    return;
  }
  if (Blocks.empty() || Blocks.back().get() == nullptr || Capacity - Used < length) {
    // A record longer than a block has a block of its own size; none straddles two.
    const auto size = Blocks.size() < SmallBlocks ? BlockSize : static_cast<uint32_t>(BigPieceSize);
    Capacity = std::max(size, length);
    Blocks.emplace_back(Capacity);
    Used = 0;
  }
  std::memcpy(Blocks.back().get() + Used, record.data(), length);
  Refs.push_back({static_cast<uint32_t>(Blocks.size() - 1), Used, length});
  Used += length;
}

void TRecordList::append(size_t count, std::string_view record) {
  for (size_t i = 0; i < count; ++i)
    push_back(record);
}

void TRecordList::pop_front() {
  const TRef taken = Refs[Head++];
  if (Head == Refs.size()) {
    clear();
    return;
  }
  // Free the blocks the new front no longer reaches (an empty record names no block).
  const TRef& front = Refs[Head];
  if (taken.Length != 0 && front.Length != 0)
    for (uint32_t b = taken.Block; b < front.Block; ++b)
      Blocks[b].reset();
}

void TRecordList::pop_back() {
  const TRef taken = Refs.back();
  Refs.pop_back();
  if (empty()) {
    clear();
    return;
  }
  if (taken.Length != 0 && taken.Block + 1 == Blocks.size() && taken.Offset + taken.Length == Used)
    Used = taken.Offset;
}

void TRecordList::clear() {
  Blocks.clear();
  Refs.clear();
  Used = 0;
  Capacity = 0;
  Head = 0;
}

bool TRecordList::operator==(const TRecordList& other) const {
  return size() == other.size() && std::equal(begin(), end(), other.begin());
}
