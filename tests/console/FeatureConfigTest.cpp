// The configuration dialog's "Features" box: one check box per feature, stored in section
// "Features", applied by OK; the stored features are the machine's from the first loading on.
#include "ConsoleFixture.h"

#include "core/Features.h"

#include <QCheckBox>

TEST_F(ProgramTest, FeatureCheckBoxesAreStoredAndApplied) {
  SetFeatures(NoFeatures);
  {
    std::ofstream out(SettingsPath(), std::ios::binary);
    out << "[Features]\r\nMultiplyDivide=1\r\nLastCard=0\r\n";
  }
  Start();
  TConfigForm& config = Config();
  const char* captions[] = {"Multiply-Divide", "Move Record", "Bit Test", "Last-Card Indicator"};
  for (size_t i = 0; i < std::size(FeatureList); ++i)
    EXPECT_EQ(config.CBFeature[i]->text().toStdString(), captions[i]);
  EXPECT_TRUE(config.CBFeature[0]->isChecked());
  EXPECT_FALSE(config.CBFeature[3]->isChecked());
  EXPECT_EQ(Features(), FeatureMultiplyDivide) << "the stored features, at start-up";

  // A later loading shows the file and leaves the machine's features alone.
  SetFeatures(FeatureBitTest);
  config.LoadSettings();
  EXPECT_EQ(Features(), FeatureBitTest);

  config.CBFeature[0]->setChecked(false);
  config.CBFeature[1]->setChecked(true);
  config.CBFeature[3]->setChecked(true);
  config.PBOKClick();
  EXPECT_EQ(Features(), FeatureMoveRecord | FeatureLastCard);
  TIniFile file(SettingsPath());
  EXPECT_EQ(file.ReadString("Features", "MultiplyDivide", "?"), "0");
  EXPECT_EQ(file.ReadString("Features", "MoveRecord", "?"), "1");
  EXPECT_EQ(file.ReadString("Features", "BitTest", "?"), "0");
  EXPECT_EQ(file.ReadString("Features", "LastCard", "?"), "1");
  SetFeatures(NoFeatures);
}
