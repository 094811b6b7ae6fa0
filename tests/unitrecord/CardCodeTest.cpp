// Card codes: SimH's decks (".cd") read through the control file's card code lines, with their
// alternates and lower case folded; and the shipped control file reads them as SimH's 1401 does.
#include "charsets/CharMap.h"
#include "charsets/IBMChars.h"
#include "unitrecord/CardReadPunch.h"
#include "unitrecord/Support.h"

#include <gmock/gmock.h>

#include <fstream>
#include <sstream>

using ::testing::HasSubstr;

namespace {
std::string Shipped() {
  std::ifstream file(TAVRO_CMC_FILE, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

class CardCodeTest : public ::testing::Test {
protected:
  void SetUp() override {
    MappingString = BasicMinChars;
    UseCMCFile = true;
    ChooseCardCode(std::nullopt);
  }
  void TearDown() override { SetUp(); }

  std::string Cmc(const std::string& content) { return Files.Write("TAVRO.CMC", content); }
  std::vector<std::string> Load(const std::string& name, const std::string& text) {
    std::vector<std::string> cards;
    CharMap.LoadCardFile(Files.Write(name, text), cards, false);
    return cards;
  }

  TTempDir Files;
  TCharMap CharMap{Files.Path("TAVRO.CMC")};
};
} // namespace

TEST_F(CardCodeTest, DeckNamesAndTheChosenCode) {
  struct Case {
    std::string name;
    bool simh;
  } names[] = {
      {"prog.cd", true},      {"/x/PROG.CD", true}, {"prog.Cd", true},   {"prog.cdr", false},
      {"prog.cd.bak", false}, {"cd", false},        {"prog.crd", false},
  };
  for (const auto& c : names) {
    EXPECT_EQ(IsSimHDeckName(c.name), c.simh) << c.name;
    EXPECT_EQ(CardCodeOf(c.name), c.simh ? TCardCode::SimH : TCardCode::Tavro) << c.name;
  }
  ChooseCardCode(TCardCode::SimHOld);
  EXPECT_EQ(CardCodeOf("prog.cd"), TCardCode::SimHOld);
  EXPECT_EQ(CardCodeOf("prog.crd"), TCardCode::SimHOld);
  ChooseCardCode(TCardCode::Tavro);
  EXPECT_EQ(CardCodeOf("prog.cd"), TCardCode::Tavro);
  for (const char* name : {"tavro", "simh", "simh-old"})
    EXPECT_STREQ(CardCodeName(*ParseCardCode(name)), name);
  EXPECT_FALSE(ParseCardCode("SIMH"));
  EXPECT_FALSE(ParseCardCode("simh-new"));
}

TEST_F(CardCodeTest, CardCodeLines) {
  const std::string abc = "ABC" + Blanks(61), xyz = "XYZ" + Blanks(61);
  struct Case {
    std::string cmc;
    TCardCode code;
    std::string mapping, alternates; // alternates as pairs
  } cases[] = {
      {"#ABC\n%SIMH\n#XYZ\n%SIMH-OLD\n", TCardCode::SimH, abc, ""},
      {"#ABC\n%SIMH\n#XYZ\n%SIMH-OLD\n", TCardCode::SimHOld, xyz, ""},
      {"#ABC\n%simh xA yB ; comment zC\n", TCardCode::SimH, abc, "xAyB"},
      {"#ABC\n%SIMH\txA  yB\n", TCardCode::SimH, abc, "xAyB"},
      {"#ABC\n!SIMH\n#XYZ\n%SIMH\n", TCardCode::SimH, xyz, ""}, // deck name lines do not count
      {"#ABC\n%SIMHX\n%SIMH-OLD\n#XYZ\n%SIMH\n", TCardCode::SimH, xyz, ""},
  };
  for (const auto& c : cases) {
    std::string pairs;
    for (const TAlternate& a : LookupCardCode(Cmc(c.cmc), c.code))
      pairs += std::string{a.From, a.To};
    EXPECT_EQ(MappingString.Get(), c.mapping) << c.cmc;
    EXPECT_EQ(pairs, c.alternates) << c.cmc;
  }
  // A deck name lookup takes card code lines for comments.
  LookupCMCMapping(Cmc("#ABC\n%SIMH\n"), "deck.crd");
  EXPECT_EQ(MappingString.Get(), abc);
}

TEST_F(CardCodeTest, CardCodeLineFailures) {
  struct Case {
    std::string cmc, message;
  } cases[] = {
      {"#ABC\n%SIMH-OLD\n", "has no card code SIMH"},
      {"#ABC\n%SIMH xyz\n", "Card code SIMH: \"xyz\" is no alternate"},
      {"#ABC\n%SIMH xQ\n", "Card code SIMH: \"xQ\" is no alternate"}, // Q is not in the mapping
      {"#AA\n%SIMH\n", "Duplicate character: \"A\""},
  };
  for (const auto& c : cases)
    EXPECT_THAT(ErrorOf([&] { LookupCardCode(Cmc(c.cmc), TCardCode::SimH); }), HasSubstr(c.message))
        << c.cmc;
}

// The printable ASCII characters read through the shipped control file give the codes SimH's
// 1401 (3.8) reads from them: the expected cards are SimH's codes, in the internal set. Codes 15,
// 16 and 31 have no character there and show as blanks. "`" (and in the old code "{|}~") SimH
// reads as blanks; here they are unmapped.
TEST_F(CardCodeTest, ShippedControlFileReadsAsSimH) {
  Cmc(Shipped());
  struct Case {
    std::string name;
    std::optional<TCardCode> chosen;
    std::string deck, card;
  } cases[] = {
      {"all.cd", std::nullopt,
       "!\"#$%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz"
       "{|}~",
       "! #$%&@%o*&,-./0123456789:;<#>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ(\\) +ABCDEFGHIJKLMNOPQRSTUVWXYZ "
       "rg="},
      {"all.crd", TCardCode::SimHOld,
       "!\"#$%&'()*+,-./"
       "0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_abcdefghijklmnopqrstuvwxyz",
       "!g#$%&r o* ,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ(\\) "
       "+ABCDEFGHIJKLMNOPQRSTUVWXYZ"},
  };
  for (const auto& c : cases) {
    ChooseCardCode(c.chosen);
    const auto cards = Load(c.name, c.deck + "\n");
    ASSERT_EQ(cards.size(), 1u);
    EXPECT_EQ(cards[0], c.card) << c.name;
    EXPECT_EQ(CharMap.LastCardCode(), c.chosen.value_or(TCardCode::SimH));
  }
  ChooseCardCode(std::nullopt);
  EXPECT_THAT(ErrorOf([&] { Load("grave.cd", "A`B\n"); }), HasSubstr("Unmapped character: \"`\""));
  // A deck in TAVRO's own code is read as before.
  EXPECT_EQ(Load("plain.crd", "ro(g\n"), std::vector<std::string>{"ro(g" + Blanks(76)});
  EXPECT_EQ(CharMap.LastCardCode(), TCardCode::Tavro);
}

// A SimH deck's punched cards are saved in its own card code, as the printer prints.
TEST_F(CardCodeTest, StackersAreSavedInTheDeckCode) {
  Cmc(Shipped());
  TCardReadPunch reader(CharMap);
  reader.LoadDeck(Files.Write("deck.cd", "(a+b)='x'|\n"), false);
  reader.ReadCard();
  const std::string saved = Files.Path("read.cd");
  reader.SaveStacker(1, saved);
  std::ifstream file(saved, std::ios::binary);
  std::string line;
  std::getline(file, line);
  EXPECT_EQ(line, "%A&B)#@X@|" + Blanks(70) + "\r");
}

// DECK READ1 writes the Read 1 stacker through the active mapping and loads it back through that
// same mapping, without a lookup by the temporary file's name: the cards come back as they went
// out, whatever the code of the deck they came from.
TEST_F(CardCodeTest, TheRead1StackerComesBackAsItWentOut) {
  Cmc(Shipped());
  struct Case {
    std::string name;
    std::optional<TCardCode> chosen;
  } cases[] = {
      {"deck.cd", std::nullopt},
      {"deck.crd", TCardCode::SimHOld},
      {"deck.crd", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ChooseCardCode(c.chosen);
    UseCMCFile = true;
    TCardReadPunch reader(CharMap);
    reader.LoadDeck(Files.Write(c.name, "(A+B)=1\n)*-X\n"), false);
    reader.ReadCard();
    reader.SelectStacker(1);
    reader.ReadCard();
    reader.SelectStacker(1);
    const TCardDeck stacked = reader.Deck(DeckRead1);
    ASSERT_EQ(stacked.size(), 2u);
    const std::string temp = Files.Path("$TEMP$");
    reader.SaveStacker(2, temp, true);
    reader.ClearStacker(2);
    UseCMCFile = false;
    reader.LoadDeck(temp, false);
    EXPECT_EQ(reader.Deck(DeckHopper), stacked);
  }
}
