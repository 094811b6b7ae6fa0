#pragma once
// A list of text records (card images, print lines), held compactly: the characters of the
// records back to back in blocks, and for each record where it lies. A deck of a million cards
// takes little more than its characters; nothing is allocated per record. The first block is
// 64 KB; a list that outgrows it takes blocks of 2 MB on huge pages (platform/BigMemory.h).
//
// Records are added at the back and taken from either end: a hopper feeds from its front and a
// stacker gives up its top card. The blocks the front has passed are freed at once, so a hopper
// feeding a stacker moves its memory to the stacker rather than doubling it. A record is read as a
// string_view, valid until the list next changes.
//
// No lock of its own: the device that owns a list guards it.
#include "platform/BigMemory.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TRecordList {
public:
  TRecordList() = default;
  TRecordList(std::initializer_list<std::string_view> records);
  TRecordList(size_t count, std::string_view record);
  TRecordList(const TRecordList& other);
  TRecordList& operator=(const TRecordList& other);
  // A list moved from is empty.
  TRecordList(TRecordList&& other) noexcept { *this = std::move(other); }
  TRecordList& operator=(TRecordList&& other) noexcept;

  size_t size() const { return Refs.size() - Head; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t index) const { return View(Refs[Head + index]); }
  std::string_view front() const { return (*this)[0]; }
  std::string_view back() const { return View(Refs.back()); }

  void push_back(std::string_view record);
  // count copies of record (the empty lines of a carriage skip).
  void append(size_t count, std::string_view record);
  void pop_front();
  void pop_back();
  void clear();

  bool operator==(const TRecordList& other) const;

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const TRecordList* list, size_t index) : List(list), Index(index) {}
    std::string_view operator*() const { return (*List)[Index]; }
    const_iterator& operator++() {
      ++Index;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++Index;
      return old;
    }
    bool operator==(const const_iterator& other) const { return Index == other.Index; }

  private:
    const TRecordList* List = nullptr;
    size_t Index = 0;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

private:
  static constexpr uint32_t BlockSize = 64 * 1024;
  static constexpr size_t SmallBlocks = 1; // then blocks of BigPieceSize
  struct TRef {
    uint32_t Block, Offset, Length;
  };
  // A block of characters; Data is null once the front has passed it.
  class TBlock {
  public:
    explicit TBlock(uint32_t size);
    TBlock(TBlock&& other) noexcept
        : Data(std::exchange(other.Data, nullptr)), Size(std::exchange(other.Size, 0)) {}
    TBlock& operator=(TBlock&& other) noexcept;
    ~TBlock() { reset(); }
    void reset() noexcept;
    char* get() const { return Data; }

  private:
    char* Data = nullptr;
    uint32_t Size = 0;
  };
  std::string_view View(const TRef& ref) const {
    return ref.Length == 0 ? std::string_view()
                           : std::string_view(Blocks[ref.Block].get() + ref.Offset, ref.Length);
  }

  std::vector<TBlock> Blocks;
  uint32_t Used = 0;                           // characters used in the last block
  uint32_t Capacity = 0;                       // the last block's size
  std::vector<TRef, TBigAllocator<TRef>> Refs; // the records before Head are taken
  size_t Head = 0;
};
