// The character set processor window: its report, the show and hide of a load, and the map typed
// into its edit box.
#include "charsets/CharMapForm.h"

#include "Fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>

namespace {
class CharMapFormTest : public WindowTest {
protected:
  std::vector<std::string> Report() const {
    std::vector<std::string> lines;
    for (int i = 0; i < CharMapForm->LBCharMap->count(); ++i)
      lines.push_back(CharMapForm->LBCharMap->item(i)->text().toStdString());
    return lines;
  }
};

TEST_F(CharMapFormTest, StartsWithTheMappingReport) {
  TCharMapForm& form = *CharMapForm;
  EXPECT_EQ(form.windowTitle(), "IBM Emulation - Character Set Processor");
  EXPECT_EQ(FindWindow(TWindowId::CharMap), &form);
  EXPECT_EQ(form.Label1->text(), "Source of Character mappings: ");
  EXPECT_EQ(form.RBUseCMC->text(), "CMC file");
  EXPECT_EQ(form.RBUseEBM->text(), "Map below");
  EXPECT_TRUE(form.RBUseCMC->isChecked());
  EXPECT_FALSE(form.EBCharMap->isEnabled());
  EXPECT_EQ(form.EBCharMap->maxLength(), 64);
  EXPECT_TRUE(QFontInfo(form.LBCharMap->font()).fixedPitch());
  EXPECT_FALSE(form.isVisible());

  TCharMap expected(Files.Path("other.CMC"));
  expected.ShowMappingReport();
  EXPECT_EQ(Report(), expected.Report());
  ASSERT_FALSE(Report().empty());
}

TEST_F(CharMapFormTest, LoadReportsTheFileAndHides) {
  CharMapForm->show();
  std::vector<std::string> cards;
  const std::string file = Files.Write("deck.crd", "HELLO\n");
  CharMapForm->CharMap().LoadCardFile(file, cards, false);
  EXPECT_EQ(cards.size(), 1u);
  ASSERT_TRUE(WaitFor([&] { return !CharMapForm->isVisible(); }));
  EXPECT_EQ(Report(), CharMapForm->CharMap().Report());
  EXPECT_EQ(Report().front(), "Loaded file: " + file);
  EXPECT_FALSE(CharMapForm->isVisible());
}

TEST_F(CharMapFormTest, UnmappedCharacterShowsTheReport) {
  std::vector<std::string> cards;
  const std::string file = Files.Write("deck.crd", "hello\n");
  EXPECT_THROW(CharMapForm->CharMap().LoadCardFile(file, cards, false), Exception);
  EXPECT_TRUE(WaitFor([&] { return CharMapForm->isVisible(); }));
  EXPECT_EQ(Report().front(), "Loaded file: " + file);

  // A missing file leaves the window as it is.
  CharMapForm->hide();
  EXPECT_THROW(CharMapForm->CharMap().LoadCardFile(Files.Path("none.crd"), cards, false),
               Exception);
  WaitFor([] { return false; }, std::chrono::milliseconds(20));
  EXPECT_FALSE(CharMapForm->isVisible());
}

TEST_F(CharMapFormTest, MapBelowIsTypedIntoTheEditBox) {
  TCharMapForm& form = *CharMapForm;
  form.FormActivate();
  EXPECT_EQ(form.EBCharMap->text().toStdString(), std::string(BasicMinChars));

  form.RBUseEBM->click();
  EXPECT_TRUE(form.EBCharMap->isEnabled());
  form.EBCharMap->setText(QStringLiteral("AB"));
  EXPECT_EQ(MappingString.Get(), "AB") << "neither padded nor checked";
  EXPECT_FALSE(UseCMCFile) << "the buttons only switch the edit box";
  form.RBUseCMC->click();
  EXPECT_FALSE(form.EBCharMap->isEnabled());
}
} // namespace
