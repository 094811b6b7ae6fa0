#pragma once
// A list of text records (card images, print lines), held compactly: each record's length (one
// byte below 128, more for longer ones) and characters back to back in blocks, and the place of
// every 64th record. A record costs its characters and one byte, so a deck of ten million cards of
// one character takes 20 MB, not the 120 MB of a place kept for each. The first block is 64 KB; a
// list that outgrows it takes blocks of 2 MB on huge pages (platform/BigMemory.h).
//
// Records are added at the back and taken from either end: a hopper feeds from its front and a
// stacker gives up its top card. The blocks the front has passed are freed at once, so a hopper
// feeding a stacker moves its memory to the stacker rather than doubling it. A record is read as a
// string_view, valid until the list next changes. The front, the back and a walk with an iterator
// cost a step each; a record by its index, up to 63 steps from the place kept before it.
//
// No lock of its own: the device that owns a list guards it.
#include "platform/BigMemory.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string_view>
#include <utility>
#include <vector>

class TRecordList {
  // Where a record's length begins.
  struct TPlace {
    uint32_t Block = 0, Offset = 0;
  };

public:
  TRecordList() = default;
  TRecordList(std::initializer_list<std::string_view> records);
  TRecordList(size_t count, std::string_view record);
  TRecordList(const TRecordList& other);
  TRecordList& operator=(const TRecordList& other);
  // A list moved from is empty.
  TRecordList(TRecordList&& other) noexcept { *this = std::move(other); }
  TRecordList& operator=(TRecordList&& other) noexcept;

  size_t size() const { return End - Head; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](size_t index) const;
  std::string_view front() const { return View(HeadPlace); }
  std::string_view back() const { return View(BackPlace); }

  void push_back(std::string_view record);
  // count copies of record (the empty lines of a carriage skip).
  void append(size_t count, std::string_view record);
  void pop_front();
  void pop_back();
  void clear();

  bool operator==(const TRecordList& other) const;
  // Bytes held: the blocks not yet freed and the kept places.
  size_t Footprint() const;

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = std::string_view;
    using difference_type = std::ptrdiff_t;
    using pointer = const std::string_view*;
    using reference = std::string_view;
    const_iterator() = default;
    const_iterator(const TRecordList* list, size_t index, TPlace place)
        : List(list), Index(index), Place(place) {}
    std::string_view operator*() const { return List->View(Place); }
    const_iterator& operator++() {
      Place = List->Next(Place);
      ++Index;
      return *this;
    }
    const_iterator operator++(int) {
      const_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_iterator& other) const { return Index == other.Index; }

  private:
    const TRecordList* List = nullptr;
    size_t Index = 0;
    TPlace Place;
  };
  using iterator = const_iterator;
  using value_type = std::string_view;
  const_iterator begin() const { return {this, 0, HeadPlace}; }
  const_iterator end() const { return {this, size(), {}}; }

private:
  static constexpr uint32_t BlockSize = 64 * 1024;
  static constexpr size_t SmallBlocks = 1; // then blocks of BigPieceSize
  static constexpr size_t Stride = 64;     // records between two kept places

  // A block of records; Data is null once the front has passed it.
  class TBlock {
  public:
    explicit TBlock(size_t size);
    TBlock(TBlock&& other) noexcept
        : Used(std::exchange(other.Used, 0)), Data(std::exchange(other.Data, nullptr)),
          Size(std::exchange(other.Size, 0)) {}
    TBlock& operator=(TBlock&& other) noexcept;
    ~TBlock() { reset(); }
    void reset() noexcept;
    char* get() const { return Data; }
    size_t size() const { return Size; }

    size_t Used = 0; // bytes of records from the start

  private:
    char* Data = nullptr;
    size_t Size = 0;
  };

  // The record whose length begins at place.
  std::string_view View(TPlace place) const;
  // The place of the record after the one at place.
  TPlace Next(TPlace place) const;
  // The place of record number n, counted from the first added since the list was last empty.
  TPlace Locate(size_t n) const;
  // The same, from the place kept before it (or the front) alone.
  TPlace Walk(size_t n) const;

  std::vector<TBlock> Blocks;
  std::vector<TPlace, TBigAllocator<TPlace>> Kept; // Kept[k]: the place of record k * Stride
  size_t Head = 0, End = 0; // records numbered as for Locate; those before Head are taken
  TPlace HeadPlace, BackPlace;
};
