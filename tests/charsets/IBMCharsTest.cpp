#include "charsets/IBMChars.h"

#include <gtest/gtest.h>

#include <set>

TEST(IBMChars, FormatAddressPadsToFiveDigits) {
  EXPECT_EQ(FormatAddress(0), "00000");
  EXPECT_EQ(FormatAddress(81), "00081");
  EXPECT_EQ(FormatAddress(15999), "15999");
  EXPECT_EQ(FormatAddress(65535), "65535");
}

TEST(IBMChars, AsciiToBcdMapsTheInternalSetAndBlanksEverythingElse) {
  struct Case {
    char c;
    uint8_t code;
  } cases[] = {{'A', 49},  {'0', 10}, {'1', 1}, {'r', 26}, {'o', 60}, {'g', 63},
               {'\\', 30}, {' ', 0},  {'a', 0}, {'{', 0},  {'\n', 0}, {'_', 0}};
  for (auto [c, code] : cases)
    EXPECT_EQ(AsciiToBcdOf(c), code) << "'" << c << "'";
  EXPECT_EQ(AsciiToBcd[0xE9], 0);
}

TEST(IBMChars, EveryNonBlankCharacterRoundTrips) {
  std::set<char> seen;
  for (unsigned code = 0; code < 64; ++code) {
    char c = BcdToAscii(static_cast<uint8_t>(code));
    if (c == ' ') continue;
    EXPECT_TRUE(seen.insert(c).second) << "duplicate " << c;
    EXPECT_EQ(AsciiToBcdOf(c), code) << c;
  }
  EXPECT_EQ(seen.size(), 60u);
  EXPECT_EQ(BcdToAscii(0), ' ');
  EXPECT_EQ(BcdToAscii(26), 'r');
  EXPECT_EQ(BcdToAscii(63), 'g');
}

TEST(IBMChars, BasicMinimumSetIsTheInternalSetWithRareCharactersBlank) {
  unsigned nonBlank = 0;
  for (unsigned code = 0; code < 64; ++code) {
    if (BasicMinChars[code] == ' ') continue;
    ++nonBlank;
    EXPECT_EQ(BasicMinChars[code], MapChars[code]) << code;
  }
  EXPECT_EQ(nonBlank, 50u);
  for (unsigned code : {13u, 14u, 29u, 30u, 45u, 46u, 47u, 61u, 62u, 63u})
    EXPECT_EQ(BasicMinChars[code], ' ') << code;
}
