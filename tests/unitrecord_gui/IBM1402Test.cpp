// The card read-punch window: its controls, the operator's buttons, device requests from another
// thread, Turbo, and the width that follows the display.
#include "unitrecord/IBM1402.h"

#include "Fixture.h"
#include "machine/ConsoleLogic.h"
#include "unitrecord/URecDisp.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <gmock/gmock.h>

#include <atomic>
#include <thread>

using ::testing::HasSubstr;

namespace {
std::string Card(const std::string& text) {
  return text + std::string(80 - text.size(), ' ');
}

class ReaderFormTest : public WindowTest {
protected:
  void SetUp() override {
    WindowTest::SetUp();
    Form = NewForm();
  }
  void TearDown() override {
    Form.reset();
    WindowTest::TearDown();
  }

  std::unique_ptr<TReaderForm> NewForm() {
    auto form = std::make_unique<TReaderForm>(*Machine);
    form->OpenDialog = [this](QWidget*, const QString& filter, const QString& extension,
                              const QString& directory) {
      Dialogs.push_back({filter.toStdString(), extension.toStdString(), directory.toStdString()});
      return QString::fromStdString(Chosen);
    };
    return form;
  }

  std::string Count() const { return Form->LACardCount->text().toStdString(); }

  struct TDialog {
    std::string Filter, Extension, Directory;
  };
  std::vector<TDialog> Dialogs;
  std::string Chosen; // what the operator picks in the Open dialog; empty: Cancel
  std::unique_ptr<TReaderForm> Form;
};

TEST_F(ReaderFormTest, ControlsAsTheOperatorFindsThem) {
  EXPECT_EQ(Form->windowTitle(), "IBM Emulation - 1402 Card Reader/Punch");
  EXPECT_EQ(FindWindow(TWindowId::Reader), Form.get());
  struct TControl {
    QAbstractButton* Button;
    const char* Caption;
    const char* Hint;
    int Tag;
  };
  const TControl controls[] = {
      {Form->PBOpen, "&Open", "Select a card file to be loaded", -1},
      {Form->PBDeck, "&Deck", "Reload the current card file to the reader input hopper", -1},
      {Form->PBLoad, "&Load", "Read next card into core storage", -1},
      {Form->CBSize, "Large", "Set display font size", -1},
      {Form->RBRdr, "Reader", "Select reader input hopper", 0},
      {Form->RBStkrNR, "Read N", "Select normal reader output hopper", 1},
      {Form->RBStkrR1, "Read 1", "Select alternate reader output hopper", 3},
      {Form->RBStkr82, "8/2", "Select alternate combined reader/punch output hopper", 5},
      {Form->RBStkrP4, "Punch 4", "Select alternate punch output hopper", 4},
      {Form->RBStkrNP, "Punch N", "Select normal punch output hopper", 2},
  };
  for (const TControl& c : controls) {
    EXPECT_EQ(c.Button->text(), c.Caption);
    EXPECT_EQ(c.Button->toolTip(), c.Hint) << c.Caption;
    if (c.Tag >= 0) {
      EXPECT_EQ(c.Button->property("tag").toInt(), c.Tag) << c.Caption;
    }
  }
  EXPECT_EQ(Form->Label1->text(), "Cards:");
  EXPECT_EQ(Form->LACardCount->toolTip(), "Number of cards in selected hopper/stacker");
  EXPECT_TRUE(Form->LACardCount->font().bold());
  EXPECT_TRUE(Form->RBRdr->isChecked());
  EXPECT_FALSE(Form->CBSize->isChecked());
  EXPECT_EQ(Count(), "0");
  EXPECT_FALSE(Form->PBDeck->isEnabled());
  EXPECT_FALSE(Form->PBLoad->isEnabled());
  EXPECT_TRUE(Form->PBOpen->isEnabled());
  EXPECT_EQ(Form->Hopper->URMode(), URMRDR);
  EXPECT_EQ(Form->Hopper->Records(), &Form->Device().Deck(DeckHopper));
  EXPECT_TRUE(QFontInfo(Form->Hopper->font()).fixedPitch());
}

TEST_F(ReaderFormTest, OpenLoadsTheChosenFileAndReportsIt) {
  std::filesystem::create_directory(Files.Path("decks"));
  Chosen = Files.Write("decks/deck.crd", "ONE\nTWO\nTHREE\n");
  CharMapForm->show();
  Form->PBOpen->click();
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].Filter,
            "Card files (*.CRD *.CDR *.cd)|*.CRD;*.CDR;*.cd|All files (*.*)|*.*");
  EXPECT_EQ(Dialogs[0].Extension, "CRD");
  EXPECT_EQ(Dialogs[0].Directory, ProgramDirectory());
  EXPECT_EQ(Form->Device().Deck(DeckHopper), (TCardDeck{"ONE", "TWO", "THREE"}));
  EXPECT_EQ(Count(), "3");
  EXPECT_TRUE(Form->PBDeck->isEnabled());
  EXPECT_TRUE(Form->PBLoad->isEnabled());
  // The character set processor reports the file and, as it translated whole, hides.
  ASSERT_TRUE(WaitFor([&] { return CharMapForm->LBCharMap->count() > 0; }));
  EXPECT_EQ(CharMapForm->LBCharMap->item(0)->text().toStdString(), "Loaded file: " + Chosen);
  EXPECT_FALSE(CharMapForm->isVisible());

  Form->PBDeck->click();
  EXPECT_EQ(Count(), "6");

  // Cancel loads nothing; the dialog starts where the last file was.
  Chosen.clear();
  Form->PBOpen->click();
  ASSERT_EQ(Dialogs.size(), 2u);
  EXPECT_EQ(Dialogs[1].Directory, Files.Path("decks/"));
  EXPECT_EQ(Count(), "6");
}

TEST_F(ReaderFormTest, FailedLoadStillRefreshes) {
  TErrorBoxes boxes;
  Chosen = Files.Path("missing.crd");
  Form->PBOpen->click();
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_EQ(boxes.Texts[0], "File does not exist:-\r" + Chosen);
  EXPECT_TRUE(Form->PBDeck->isEnabled()) << "the file is the current card file all the same";
  EXPECT_EQ(Count(), "0");

  // An unmapped character: the cards before it stay, and the character set processor shows.
  Chosen = Files.Write("bad.crd", "GOOD\nbad\n");
  Form->PBOpen->click();
  ASSERT_EQ(boxes.Texts.size(), 2u);
  EXPECT_THAT(boxes.Texts[1], HasSubstr("Unmapped character: \"b\""));
  EXPECT_EQ(Count(), "1");
  EXPECT_TRUE(WaitFor([&] { return CharMapForm->isVisible(); }));
}

TEST_F(ReaderFormTest, LoadReadsTheFirstCardAndUpdatesTheConsole) {
  Form->Device().LoadDeck(Files.Write("deck.crd", "CARD1\nCARD2\n"), false);
  Form->RefreshWindow();
  Form->PBLoad->click();
  EXPECT_EQ(Text(1, 80), "^" + Card("CARD1"));
  EXPECT_EQ(State, InitialCard);
  EXPECT_EQ(Console.Commands, std::vector<unsigned>{CmdUpdateStatus});
  EXPECT_EQ(Count(), "1");

  Form->RBStkrNR->click();
  EXPECT_EQ(Form->Hopper->Records(), &Form->Device().Deck(DeckReadN));
  EXPECT_EQ(Count(), "1");
  EXPECT_TRUE(Form->PBLoad->isEnabled());
  Form->RBStkrR1->click();
  EXPECT_EQ(Count(), "0");
  EXPECT_TRUE(Form->PBLoad->isEnabled()) << "Load reads the hopper, whichever deck is shown";

  // The last card: Load then has nothing to read.
  Form->PBLoad->click();
  EXPECT_EQ(Text(1, 80), "^" + Card("CARD2"));
  EXPECT_FALSE(Form->PBLoad->isEnabled());
}

// A Load that fails still brings the console's status up to date: it shows the machine check.
TEST_F(ReaderFormTest, FailedLoadUpdatesTheConsole) {
  TErrorBoxes boxes;
  Form->PBLoad->setEnabled(true); // as a script's Load would find it
  Form->PBLoad->click();
  EXPECT_EQ(boxes.Texts, std::vector<std::string>{"Card reader empty"});
  EXPECT_EQ(State, MachineCheck);
  EXPECT_EQ(Console.Commands, std::vector<unsigned>{CmdUpdateStatus});
}

// The Load key stores into storage: refused, and disabled, while the processor runs.
TEST_F(ReaderFormTest, LoadWaitsForTheProcessorToStop) {
  Form->Device().LoadDeck(Files.Write("deck.crd", "CARD1\n"), false);
  Put(1000, "^B" + Addr(1000) + "^.");
  IAR = 1000;
  ASSERT_TRUE(Machine->Start(false));
  Form->RefreshWindow();
  EXPECT_FALSE(Form->PBLoad->isEnabled());
  EXPECT_FALSE(Machine->LoadKey());
  EXPECT_EQ(Form->Device().Deck(DeckHopper).size(), 1u);
  Machine->Stop();
  ASSERT_TRUE(WaitForProcessor(std::chrono::seconds(10)));
  Form->RefreshWindow();
  EXPECT_TRUE(Form->PBLoad->isEnabled());
}

TEST_F(ReaderFormTest, RequestFromAnotherThreadReachesTheReader) {
  Form->Device().LoadDeck(Files.Write("deck.crd", "CARD1\nCARD2\n"), false);
  Form->RefreshWindow();
  std::atomic<bool> done = false;
  std::thread processor([&] {
    SendDeviceRequest(ReaderDevice.load(), ReaderRead);
    done = true;
  });
  processor.join();
  EXPECT_EQ(Text(1, 80), Card("CARD1"));
  EXPECT_EQ(Form->Device().Deck(DeckReadN), TCardDeck{"CARD1"});
  EXPECT_TRUE(WaitFor([&] { return Count() == "1"; })) << "the window follows the notice";
}

TEST_F(ReaderFormTest, TurboLeavesTheWindowUntilTheNextOperatorAction) {
  Form->Device().LoadDeck(Files.Write("deck.crd", "CARD1\nCARD2\n"), false);
  Form->RefreshWindow();
  Turbo = true;
  SendDeviceRequest(ReaderDevice.load(), ReaderRead);
  EXPECT_EQ(Form->Device().Deck(DeckHopper).size(), 1u);
  WaitFor([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_EQ(Count(), "2");
  Form->RBRdr->click();
  EXPECT_EQ(Count(), "1");
}

TEST_F(ReaderFormTest, ResetShowsTheHopper) {
  Form->RBStkrNP->click();
  SendDeviceRequest(ReaderDevice.load(), ReaderReset);
  EXPECT_TRUE(WaitFor([&] { return Form->RBRdr->isChecked(); }));
  EXPECT_EQ(Form->Hopper->Records(), &Form->Device().Deck(DeckHopper));
}

TEST_F(ReaderFormTest, FailedRequestGoesToTheErrorBox) {
  TErrorBoxes boxes;
  SendDeviceRequest(ReaderDevice.load(), 99);
  ASSERT_EQ(boxes.Texts.size(), 1u);
  EXPECT_THAT(boxes.Texts[0], HasSubstr("Invalid I/O Op for RDR/PUN: 99"));
}

TEST_F(ReaderFormTest, WindowFollowsTheDisplayWidth) {
  ASSERT_TRUE(WaitFor([&] { return Form->width() == Form->Hopper->width(); }));
  Form->CBSize->click();
  EXPECT_EQ(Form->Hopper->font().pointSize(), 8);
  ASSERT_TRUE(WaitFor([&] { return Form->width() == Form->Hopper->width(); }));
  const int large = Form->width();
  Form->CBSize->click();
  EXPECT_EQ(Form->Hopper->font().pointSize(), 6);
  ASSERT_TRUE(WaitFor([&] { return Form->width() == Form->Hopper->width(); }));
  EXPECT_LT(Form->width(), large);
  EXPECT_EQ(Form->Hopper->height() + Form->Panel1->height(), Form->height());
}

} // namespace
