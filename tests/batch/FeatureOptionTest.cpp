// The command line's processor features and card code, and SimH deck names.
#include "core/Features.h"
#include "machine/CommandLine.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

TEST(FeatureOptions, FeatureLists) {
  struct Case {
    std::string list;
    uint8_t features;
  } cases[] = {
      {"all", AllFeatures},
      {"multiply-divide", FeatureMultiplyDivide},
      {"bit-test,last-card", FeatureBitTest | FeatureLastCard},
      {"move-record,,move-record", FeatureMoveRecord},
      {"", NoFeatures},
      {"multiply-divide,move-record,bit-test,last-card", AllFeatures},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseCommandLine({"--features", c.list}).Features, c.features) << c.list;
    EXPECT_EQ(ParseCommandLine({"--features=" + c.list}).Features, c.features) << c.list;
  }
  EXPECT_FALSE(ParseCommandLine({}).Features.has_value());
  for (const char* bad : {"ALL", "multiply", "all,bit-test", "bit-test;last-card"})
    EXPECT_THROW(ParseCommandLine({"--features", bad}), Exception) << bad;
  EXPECT_EQ(FeatureListText(FeatureBitTest | FeatureMultiplyDivide), "multiply-divide,bit-test");
  EXPECT_EQ(FeatureListText(NoFeatures), "none");
}

TEST(FeatureOptions, CardCodeAndSimHDecks) {
  EXPECT_EQ(ParseCommandLine({"--card-code", "simh-old"}).CardCode, TCardCode::SimHOld);
  EXPECT_EQ(ParseCommandLine({"--card-code=tavro"}).CardCode, TCardCode::Tavro);
  EXPECT_FALSE(ParseCommandLine({}).CardCode.has_value());
  EXPECT_THROW(ParseCommandLine({"--card-code", "ascii"}), Exception);
  EXPECT_TRUE(IsDeckName("prog.cd"));
  EXPECT_TRUE(IsDeckName("/x/PROG.CD"));
  EXPECT_FALSE(IsDeckName("prog.cdx"));
}
