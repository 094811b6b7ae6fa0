// The mnemonics of the optional processor features: refused unless the program may use their
// feature, and encoded as the machine fetches them when it may.
#include "DeckMachine.h"
#include "core/Features.h"

using FeatureMnemonicTest = DeckTest;

TEST_F(FeatureMnemonicTest, GatedByTheirFeature) {
  struct Case {
    const char* statement;
    uint8_t feature;
    char op;
    unsigned length;
  } cases[] = {
      {"M    300,410", FeatureMultiplyDivide, '@', 7},
      {"D    300,403", FeatureMultiplyDivide, '%', 7},
      {"M", FeatureMultiplyDivide, '@', 1},
      {"MCM  300,410", FeatureMoveRecord, 'P', 7},
      {"BBE  600,300,A", FeatureBitTest, 'W', 8},
      {"BBE", FeatureBitTest, 'W', 1},
  };
  for (const auto& c : cases) {
    const std::vector<std::string> source{"         ORG  500",
                                          std::string("HERE     ") + c.statement,
                                          "         DCW  @*@", "         END  HERE"};
    const uint8_t others = static_cast<uint8_t>(AllFeatures & ~c.feature);
    TAssembly refused = Assemble(source, others);
    ASSERT_TRUE(refused.Failed()) << c.statement;
    EXPECT_EQ(refused.Messages[0].Line, 2u);
    EXPECT_NE(refused.Messages[0].Text.find("--features " + FeatureListText(c.feature)),
              std::string::npos)
        << refused.Messages[0].Text;

    TAssembly a = Assemble(source, c.feature);
    ASSERT_FALSE(a.Failed()) << c.statement;
    CoreClear();
    for (const auto& [address, cell] : a.Text)
      CoreWriteBoth(address, cell.WM, cell.Code);
    IAR = 500;
    Fetch();
    EXPECT_EQ(BcdToAscii(OpCode), c.op) << c.statement;
    EXPECT_EQ(InstrLength.Get(), c.length) << c.statement;
  }
}
