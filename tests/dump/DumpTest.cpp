// The listing of a tape image: blocks, their lines, the parity-error marker, MT images and Find.
#include "charsets/IBMChars.h"
#include "dump/TapeDump.h"

#include <gmock/gmock.h>

#include <bit>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// A BCD byte for a character: even parity in bit 6, the record-start bit on request.
uint8_t Bcd(char c, bool first = false) {
  const uint8_t code = AsciiToBcdOf(c);
  const uint8_t parity = (std::popcount(static_cast<unsigned>(code)) & 1) ? 0x40 : 0;
  return static_cast<uint8_t>(code | parity | (first ? 0x80 : 0));
}

// BCD records, each a text, then a tape mark.
std::vector<uint8_t> BcdTape(const std::vector<std::string>& records, bool mark = true) {
  std::vector<uint8_t> bytes;
  for (const std::string& record : records)
    for (size_t i = 0; i < record.size(); ++i)
      bytes.push_back(Bcd(record[i], i == 0));
  if (mark) bytes.push_back(0x8F);
  return bytes;
}

std::vector<uint8_t> MtTape(const std::vector<std::string>& records) {
  std::vector<uint8_t> bytes;
  auto length = [&bytes](uint32_t n) {
    for (int shift = 0; shift < 32; shift += 8)
      bytes.push_back(static_cast<uint8_t>(n >> shift));
  };
  for (const std::string& record : records) {
    length(static_cast<uint32_t>(record.size()));
    for (char c : record)
      bytes.push_back(AsciiToBcdOf(c));
    if (record.size() & 1) bytes.push_back(0);
    length(static_cast<uint32_t>(record.size()));
  }
  length(0);
  return bytes;
}

TDumpListing List(std::vector<uint8_t> image, TTapeLayout layout = TTapeLayout::BCD) {
  TTapeBlockReader reader(std::move(image), layout);
  TDumpListing listing;
  while (std::optional<TTapeBlock> block = reader.ReadBlock())
    listing.Add(std::move(*block));
  return listing;
}

std::vector<std::string> Lines(const TDumpListing& listing) {
  std::vector<std::string> lines;
  for (size_t i = 0; i < listing.LineCount(); ++i)
    lines.push_back(listing.Line(i));
  return lines;
}

std::string Letters(size_t n) {
  std::string text;
  for (size_t i = 0; i < n; ++i)
    text += static_cast<char>('A' + i % 9);
  return text;
}

TEST(TapeDump, ListsBlocksAsHeadersAndLinesOfEighty) {
  const std::string hundred = Letters(100);
  EXPECT_THAT(Lines(List(BcdTape({hundred}))),
              ::testing::ElementsAre(
                  "H Block Offset=000000 Size=100",
                  "D 000000 ABCDEFGH IABCDEFG HIABCDEF GHIABCDE FGHIABCD EFGHIABC DEFGHIAB "
                  "CDEFGHIA BCDEFGHI ABCDEFGH ",
                  "D 000050 IABCDEFG HIABCDEF GHIA"));

  struct TCase {
    const char* Name;
    std::vector<uint8_t> Image;
    std::vector<std::string> Expected;
  };
  const std::vector<TCase> cases = {
      {"a tape mark first lists nothing", BcdTape({}, true), {}},
      {"an empty image lists nothing", {}, {}},
      {"eighty characters take two lines",
       BcdTape({Letters(80), "XY"}),
       {"H Block Offset=000000 Size=80", "D" + DataText({0, 80, Letters(80)}, 0),
        "H Block Offset=000050 Size=2", "D 000050 XY"}},
      {"no tape mark: the image's end ends the listing",
       BcdTape({"AB", "C"}, false),
       {"H Block Offset=000000 Size=2", "D 000000 AB", "H Block Offset=000002 Size=1",
        "D 000002 C"}},
      // Bytes 13 and 10 are two characters (13 has odd parity), a word separator shows as
      // "=", the tape blank as a blank, and the marker stands for a parity error.
      {"bytes shown as they are",
       {0x80 | 0x01 | 0x40, 13, 10, Bcd('='), 0x10 | 0x40, 0x02, Bcd('B')},
       {"H Block Offset=000000 Size=7", "D 000000 1~0= ~B"}},
      {"a record mark ends nothing, a tape mark in a record ends its block",
       {Bcd('A', true), 0x1A | 0x40, 0x0F, Bcd('B'), 0x8F},
       {"H Block Offset=000000 Size=2", "D 000000 Ar", "H Block Offset=000003 Size=1",
        "D 000003 B"}},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(Lines(List(c.Image)), c.Expected) << c.Name;
}

TEST(TapeDump, ReadsMTImagesWithTheirRecordOffsets) {
  // Records at 4 and, after an odd record's pad and its length words, at 4 + 3 + 1 + 8 = 16.
  EXPECT_THAT(Lines(List(MtTape({"ABC", "DE"}), TTapeLayout::MT)),
              ::testing::ElementsAre("H Block Offset=000004 Size=3", "D 000004 ABC",
                                     "H Block Offset=000010 Size=2", "D 000010 DE"));
  // A broken record ends the listing with the drives' message.
  std::vector<uint8_t> broken = MtTape({"ABC"});
  broken[0] = 0x10; // 4,112 characters: more than a record may hold
  broken[1] = 0x10;
  TTapeBlockReader reader(broken, TTapeLayout::MT);
  EXPECT_THROW(
      {
        try {
          reader.ReadBlock();
        } catch (const ETapeImage& e) {
          EXPECT_STREQ(e.what(), "Tape Read Error - Invalid MT record size");
          throw;
        }
      },
      ETapeImage);
  EXPECT_TRUE(List(MtTape({}), TTapeLayout::MT).LineCount() == 0);
}

TEST(TapeDump, FindGoesForwardFromTheSelectionAndWraps) {
  // Block 1: lines 0-2 (XYZ at character 81: its second data line); block 2: lines 3-4;
  // block 3: lines 5-6.
  const TDumpListing listing =
      List(BcdTape({Letters(80) + "XYZ", "QXYZ", Letters(20) + "XYZ XYZ"}));
  ASSERT_EQ(listing.LineCount(), 7u);
  EXPECT_EQ(listing.Find("XYZ", std::nullopt), 2u);
  EXPECT_EQ(listing.Find("XYZ", 2), 4u);
  EXPECT_EQ(listing.Find("XYZ", 4), 6u);
  EXPECT_EQ(listing.Find("XYZ", 6), 2u) << "wraps round to the first";
  EXPECT_EQ(listing.Find("QX", 0), 4u);
  EXPECT_EQ(listing.Find("NOWHERE", std::nullopt), std::nullopt);
  EXPECT_EQ(listing.Find("", std::nullopt), std::nullopt);
  // Text that runs across a line's end is found where it begins.
  EXPECT_EQ(listing.Find("GHX", std::nullopt), 1u);
}

TEST(TapeDump, FilesThatCannotBeListedSayWhy) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("quil-test-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder / "D1401TP.BCD");
  EXPECT_THROW(
      {
        try {
          ReadTapeFile((folder / "missing.bcd").string());
        } catch (const ETapeImage& e) {
          EXPECT_EQ(std::string(e.what()),
                    "Tape file not found: " + (folder / "missing.bcd").string());
          throw;
        }
      },
      ETapeImage);
  EXPECT_THROW(
      {
        try {
          ReadTapeFile((folder / "D1401TP.BCD").string());
        } catch (const ETapeImage& e) {
          EXPECT_THAT(e.what(), ::testing::HasSubstr("Tape file cannot be read: "));
          EXPECT_THAT(e.what(), ::testing::HasSubstr("Is a directory"));
          throw;
        }
      },
      ETapeImage);
  std::ofstream(folder / "tape.bcd", std::ios::binary) << "\xC1";
  EXPECT_EQ(ReadTapeFile((folder / "tape.bcd").string()), std::vector<uint8_t>{0xC1});
  std::filesystem::remove_all(folder);
}
} // namespace
