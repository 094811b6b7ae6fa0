// The compact record list: records kept exactly, taken from either end, across block boundaries.
#include "unitrecord/RecordList.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>

namespace {
// The list against a deque of strings doing the same, through a long random run of adds and
// takes: records of every length, empty ones and ones longer than a block among them.
TEST(RecordList, BehavesAsADequeOfStrings) {
  std::mt19937 random(1401);
  TRecordList list;
  std::deque<std::string> model;
  auto record = [&] {
    const unsigned kind = random() % 10;
    const size_t length = kind == 0 ? 0 : kind == 1 ? 70000 + random() % 1000 : random() % 133;
    std::string text(length, ' ');
    for (char& c : text)
      c = static_cast<char>('A' + random() % 26);
    return text;
  };
  for (int step = 0; step < 20000; ++step) {
    const unsigned action = random() % 10;
    if (action < 5 || model.empty()) {
      const std::string text = record();
      list.push_back(text);
      model.push_back(text);
    } else if (action < 8) {
      list.pop_front();
      model.pop_front();
    } else if (action < 9) {
      list.pop_back();
      model.pop_back();
    } else {
      const size_t count = random() % 4;
      list.append(count, "");
      model.insert(model.end(), count, std::string());
    }
    ASSERT_EQ(list.size(), model.size()) << step;
    if (!model.empty()) {
      ASSERT_EQ(list.front(), model.front()) << step;
      ASSERT_EQ(list.back(), model.back()) << step;
    }
  }
  ASSERT_EQ(list.size(), model.size());
  for (size_t i = 0; i < model.size(); ++i)
    EXPECT_EQ(list[i], model[i]) << i;
  TRecordList copy = list;
  EXPECT_EQ(copy, list);
  copy.pop_back();
  EXPECT_FALSE(copy == list);
}

// A listing's worth: past the small blocks onto big ones, with more records than the heap keeps
// the places of; taken from the front, which frees the blocks passed, then copied.
TEST(RecordList, HoldsALongListOnBigBlocks) {
  auto text = [](size_t i) { return std::string(i % 133, static_cast<char>('A' + i % 26)); };
  TRecordList list;
  const size_t count = 100000;
  for (size_t i = 0; i < count; ++i)
    list.push_back(text(i));
  ASSERT_EQ(list.size(), count);
  for (size_t i = 0; i < count; i += 997)
    ASSERT_EQ(list[i], text(i)) << i;
  for (size_t i = 0; i < count / 2; ++i)
    list.pop_front();
  EXPECT_EQ(list.front(), text(count / 2));
  EXPECT_EQ(list.back(), text(count - 1));
  TRecordList copy = list;
  EXPECT_EQ(copy, list);
  EXPECT_EQ(copy[12345], text(count / 2 + 12345));
}

// A record costs its characters and a byte: ten million cards of one character held 1.1 GB when
// each had a place of its own beside a card of 80 columns.
TEST(RecordList, ARecordCostsItsCharactersAndAByte) {
  struct TCase {
    size_t Count, Length;
  } cases[] = {{10000000, 1}, {1000000, 0}, {100000, 80}, {1000, 200}};
  for (const TCase& c : cases) {
    TRecordList list(c.Count, std::string(c.Length, 'A'));
    const size_t records = c.Count * (c.Length + (c.Length < 128 ? 1 : 2));
    // Besides the records: a place kept for every 64th, and the rest of the last block.
    const size_t slack = c.Count / 64 * 8 * 2 + BigPieceSize + 64 * 1024;
    EXPECT_LE(list.Footprint(), records + slack) << c.Count << " of " << c.Length;
    EXPECT_EQ(list[c.Count / 2], std::string(c.Length, 'A'));
  }
  TRecordList list(100000, std::string(80, 'A'));
  const size_t full = list.Footprint();
  for (int i = 0; i < 90000; ++i)
    list.pop_front();
  EXPECT_LT(list.Footprint(), full / 3) << "the blocks the front passed are freed";
}

TEST(RecordList, BuiltFromRecordsAndCopies) {
  EXPECT_EQ(TRecordList(3, "AB"), (TRecordList{"AB", "AB", "AB"}));
  TRecordList list{"ONE", "", "THREE"};
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1], "");
  std::string joined;
  for (std::string_view record : list)
    joined += std::string(record) + "|";
  EXPECT_EQ(joined, "ONE||THREE|");
  TRecordList moved = std::move(list);
  EXPECT_EQ(moved.size(), 3u);
  EXPECT_TRUE(list.empty()); // NOLINT: a list moved from is empty and usable
  list.push_back("AGAIN");
  EXPECT_EQ(list.front(), "AGAIN");
  moved.clear();
  EXPECT_TRUE(moved.empty());
}
} // namespace
