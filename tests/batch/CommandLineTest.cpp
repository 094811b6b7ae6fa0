#include "app/CommandLine.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(CommandLine, OptionsAndFile) {
  TCommandLine line =
      ParseCommandLine({"--batch", "--timeout=2.5", "--core-size", "4000", "--switches", "bdg",
                        "--punch", "out.pun", "--trace", "--no-turbo", "deck.crd"});
  EXPECT_TRUE(line.Batch);
  EXPECT_DOUBLE_EQ(line.Timeout.value(), 2.5);
  EXPECT_EQ(line.CoreSize.value(), 4000u);
  EXPECT_EQ(line.Switches, "BDG");
  EXPECT_EQ(line.PunchFile, "out.pun");
  EXPECT_TRUE(line.Trace);
  EXPECT_EQ(line.Turbo, std::optional<bool>(false));
  EXPECT_EQ(line.File, "deck.crd");
  EXPECT_FALSE(ParseCommandLine({}).Turbo.has_value());
  EXPECT_EQ(ParseCommandLine({"--", "--odd.crd"}).File, "--odd.crd");
}

TEST(CommandLine, Faults) {
  for (std::vector<std::string> words : std::vector<std::vector<std::string>>{
           {"--nope"},
           {"--timeout"},
           {"--timeout", "0"},
           {"--timeout", "-1"},
           {"--timeout", "1x"},
           {"--core-size", "8001"},
           {"--switches", "H"},
           {"--batch=yes"},
           {"a.crd", "b.crd"},
       }) {
    EXPECT_THROW(ParseCommandLine(words), Exception) << words[0];
  }
}

TEST(CommandLine, DeckNames) {
  EXPECT_TRUE(IsDeckName("deck.crd"));
  EXPECT_TRUE(IsDeckName("/x/DECK.CDR"));
  EXPECT_TRUE(IsDeckName("a.crd.bak"));
  EXPECT_FALSE(IsDeckName("SESSION.OCL"));
  EXPECT_FALSE(IsDeckName("crd"));
}
