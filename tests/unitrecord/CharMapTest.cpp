// Character maps: the mapping string and its check, the control file lookup, card file
// translation and the usage report.
#include "charsets/CharMap.h"
#include "charsets/IBMChars.h"
#include "unitrecord/Support.h"

#include <gmock/gmock.h>

#include <atomic>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using ::testing::StartsWith;

namespace {
const std::string Header = "   0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F  ";
const std::string Hyphens(51, '-');
std::string Map(std::string_view s) {
  std::string map(s);
  map.resize(64, ' ');
  return map;
}
std::string Blanks(size_t n) {
  return std::string(n, ' ');
}

// The character grids of the internal and the basic minimum set, written out.
const std::vector<std::string> MapCharsGrid = {
    Header,
    "0  s  1  2  3  4  5  6  7  8  9  0  #  @  :  >     ",
    "1     /  S  T  U  V  W  X  Y  Z  r  ,  %  =  \\     ",
    "2  -  J  K  L  M  N  O  P  Q  R  !  $  *  )  ;  +  ",
    "3  &  A  B  C  D  E  F  G  H  I  ?  .  o  (  <  g  ",
};
const std::vector<std::string> BasicMinGrid = {
    Header,
    "0  s  1  2  3  4  5  6  7  8  9  0  #  @  " + Blanks(9),
    "1     /  S  T  U  V  W  X  Y  Z  r  ,  %  " + Blanks(9),
    "2  -  J  K  L  M  N  O  P  Q  R  !  $  *  " + Blanks(9),
    "3  &  A  B  C  D  E  F  G  H  I  ?  .  o  " + Blanks(9),
};

std::vector<std::string> MappingPart(const std::vector<std::string>& mappingGrid) {
  std::vector<std::string> lines{"", "Mapping used for loaded file (translated to Internal set)"};
  auto add = [&lines](const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
  };
  add(mappingGrid);
  add({Hyphens, "Internal character set:-"});
  add(MapCharsGrid);
  add({"", "Basic minimum character set:-"});
  add(BasicMinGrid);
  add({"", "Address encoding characters (BCD):-", "00=0 ($0A)  01=r ($1A)  10=! ($2A)  11=? ($3A) ",
       "", "s=Space d=Delta  o=Lozenge  g=Group mark  r=Record mark "});
  return lines;
}

class CharMapTest : public ::testing::Test {
protected:
  void SetUp() override {
    MappingString = BasicMinChars;
    UseCMCFile = false;
  }
  void TearDown() override { SetUp(); }

  std::string Cmc(const std::string& content) { return Files.Write("TAVRO.CMC", content); }

  TTempDir Files;
  TCharMap CharMap{Files.Path("TAVRO.CMC")};
  std::vector<std::string> Cards;
};
} // namespace

TEST_F(CharMapTest, SetMappingStringPadsAndRefusesDuplicates) {
  struct Case {
    std::string text, error;
  } cases[] = {
      {"ABA", "Duplicate character: \"A\" ($41) in Mapping string:-\r" + Map("ABA")},
      {" 1  2   3      x", ""},
      {std::string(MapChars), ""},
      {std::string(MapChars) + "AB", ""}, // only the first 64 count
      {"aA", ""},
      {"12" + Blanks(60) + "?2",
       "Duplicate character: \"2\" ($32) in Mapping string:-\r" + Map("12" + Blanks(60) + "?2")},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { SetMappingString(c.text); }), c.error.empty() ? "no error" : c.error)
        << c.text;
    // Active even when refused.
    EXPECT_EQ(MappingString.Get(), Map(c.text.substr(0, 64))) << c.text;
  }
}

TEST_F(CharMapTest, EditedMappingStringIsTakenAsTyped) {
  EditMappingString("AA");
  EXPECT_EQ(MappingString.Get(), "AA");
  EXPECT_EQ(BcdToMapChar(1), 'A');
  EXPECT_EQ(BcdToMapChar(2), ' ') << "codes beyond a short string have no character";
  EXPECT_EQ(BcdToMapChar(63), ' ');
  EditMappingString(std::string(MapChars) + "XYZ");
  EXPECT_EQ(MappingString.Get(), MapChars);
  EXPECT_EQ(BcdToMapChar(63), 'g');
}

TEST_F(CharMapTest, ControlFileLookup) {
  const std::string abc = Map("ABC"), xyz = Map("XYZ"), basic(BasicMinChars);
  struct Case {
    std::string cmc, cardFile, mapping;
  } cases[] = {
      {"", "deck.crd", basic},
      {"!SORT\n", "sort.crd", basic},
      {"#ABC\n#XYZ\n", "deck.crd", xyz},
      {"#ABC\n!SORT ; the sort deck\n#XYZ\n", Files.Path("sort.crd"), abc},
      {"#ABC\n!SORT \n#XYZ\n", "sort.crd", xyz}, // no ";": the name keeps its blank
      {"#ABC\n!  SORT\t;\n#XYZ\n", "sort.crd", abc},
      {"#ABC\r\n!sort\r\n#XYZ\r\n", "SORT.CDR", abc},
      {"#ABC\n!SORT\n#XYZ\n", "sort.v2.crd", abc}, // the key is cut before the first "."
      {"#ABC\n!SORT.V2\n#XYZ\n", "sort.v2.crd", xyz},
      {"#ABC\n!SORTX\n!SOR\n#XYZ", "sort.crd", xyz},
      {"comment\n\n  #ABC\n  !SORT\n#XYZ", "sort.crd", xyz},
      {"#\n", "deck.crd", Blanks(64)},
      {"#" + std::string(MapChars) + "!!!", "deck.crd", std::string(MapChars)},
  };
  for (const auto& c : cases) {
    MappingString = "not reset";
    LookupCMCMapping(Cmc(c.cmc), c.cardFile);
    EXPECT_EQ(MappingString.Get(), c.mapping) << c.cmc << " / " << c.cardFile;
  }
}

TEST_F(CharMapTest, ControlFileFailures) {
  MappingString = MapChars;
  std::string missing = Files.Path("NONE.CMC");
  EXPECT_EQ(ErrorOf([&] { LookupCMCMapping(missing, "deck.crd"); }),
            "Character Map Control file: " + missing + " does not exist");
  EXPECT_EQ(MappingString.Get(), BasicMinChars);

  EXPECT_EQ(ErrorOf([&] { LookupCMCMapping(Cmc("rem\n#ABC\n#ABA\n!DECK\n"), "deck.crd"); }),
            "Duplicate character: \"A\" ($41) in Mapping string:-\r" + Map("ABA") +
                "\rin Character Map Control file, line 3");
  EXPECT_EQ(MappingString.Get(), Map("ABA"));
}

// A deck from a pipe has no size to go by: read as it comes, line ends that fall across reads
// included, and counted as a file's are.
TEST_F(CharMapTest, ADeckFromAPipeLoadsAsFromAFile) {
  std::string deck;
  for (int i = 0; i < 3000; ++i)
    deck += std::to_string(i) + std::string(i % 90, 'A' + i % 26) + (i % 3 ? "\r\n" : "\n");
  const std::string file = Files.Write("deck.crd", deck);
  CharMap.LoadCardFile(file, Cards, false);
  const std::vector<std::string> fromFile = Cards;
  const std::vector<std::string> reportFromFile = CharMap.Report();

  const std::string pipe = Files.Path("pipe.crd");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << deck; });
  Cards.clear();
  CharMap.LoadCardFile(pipe, Cards, false);
  writer.join();
  ASSERT_EQ(fromFile.size(), 3000u);
  EXPECT_EQ(Cards, fromFile);
  ASSERT_EQ(CharMap.Report().size(), reportFromFile.size());
  for (size_t i = 1; i < reportFromFile.size(); ++i) // the first line names the file
    EXPECT_EQ(CharMap.Report()[i], reportFromFile[i]) << i;
}

// A file is read a megabyte at a time: lines across the pieces' ends, a CR LF split between two
// pieces, a line longer than a piece and a last line ended by a CR alone load as the same deck,
// with the same report, as from a pipe, which is read whole.
TEST_F(CharMapTest, ADeckReadInPiecesLoadsAsReadWhole) {
  constexpr size_t Piece = size_t{1} << 20;
  std::string deck;
  for (int i = 0; deck.size() < Piece - 300; ++i)
    deck += std::string(1 + i % 120, static_cast<char>('A' + i % 26)) + (i % 2 ? "\r\n" : "\n");
  deck += std::string(Piece - 1 - deck.size(), 'B') + "\r\n"; // the CR ends the first piece
  deck += std::string(Piece + Piece / 2, 'C') + "\n" + "LAST\r";
  const std::string file = Files.Write("deck.crd", deck);
  CharMap.LoadCardFile(file, Cards, false);
  const std::vector<std::string> fromFile = Cards;
  const std::vector<std::string> reportFromFile = CharMap.Report();

  const std::string pipe = Files.Path("pipe.crd");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::thread writer([&] { std::ofstream(pipe, std::ios::binary) << deck; });
  Cards.clear();
  CharMap.LoadCardFile(pipe, Cards, false);
  writer.join();
  ASSERT_EQ(Cards.size(), fromFile.size());
  for (size_t i = 0; i < Cards.size(); ++i)
    ASSERT_EQ(Cards[i], fromFile[i]) << i;
  EXPECT_EQ(fromFile.back(), "LAST" + std::string(76, ' '));
  EXPECT_EQ(fromFile[fromFile.size() - 2], std::string(Piece + Piece / 2, 'C'));
  ASSERT_EQ(CharMap.Report().size(), reportFromFile.size());
  for (size_t i = 1; i < reportFromFile.size(); ++i) // the first line names the file
    EXPECT_EQ(CharMap.Report()[i], reportFromFile[i]) << i;
}

TEST_F(CharMapTest, FullReportOfALoad) {
  std::string file = Files.Write("deck.crd", "AB A\nC\n");
  CharMap.LoadCardFile(file, Cards, false);

  std::vector<std::string> expected = {
      "Loaded file: " + file,
      "",
      "ASCII character usage of loaded file (>99=*):-",
      Header,
      "2  1" + Blanks(45),
      "4     2  1  1" + Blanks(36),
      "",
      "BCD code usage of loaded file (>99=*):-",
      Header,
      // Code 0 counts the blank; the blank cells of the map (13-16 ...) stay empty.
      "0  1" + Blanks(45),
      "1" + Blanks(48),
      "2" + Blanks(48),
      "3     2  1  1" + Blanks(36),
      Hyphens,
      "Non-Standard characters (ASCII) used in loaded file:-",
      "none",
      "",
      "Unmapped characters (ASCII) used in loaded file:-",
      "none",
  };
  auto mapping = MappingPart(BasicMinGrid);
  expected.insert(expected.end(), mapping.begin(), mapping.end());
  EXPECT_EQ(CharMap.Report(), expected);
  EXPECT_EQ(Cards, (std::vector<std::string>{"AB A" + Blanks(76), "C" + Blanks(79)}));
  EXPECT_EQ(CharMap.LastWindowAction(), TWindowAction::Hide);
}

TEST_F(CharMapTest, MappingReportAtStart) {
  CharMap.ShowMappingReport();
  EXPECT_EQ(CharMap.Report(), MappingPart(BasicMinGrid));
  MappingString = MapChars;
  CharMap.ShowMappingReport();
  EXPECT_EQ(CharMap.Report(), MappingPart(MapCharsGrid));
}

TEST_F(CharMapTest, UsageCountsListsAndUnmappedStop) {
  UseCMCFile = true;
  Cmc("#" + std::string(MapChars) + "\n");
  std::string file = Files.Write("counts.crd", std::string(98, '1') + "\n" + std::string(99, '2') +
                                                   "\r\n" + std::string(150, ':') + "\na");
  std::vector<TWindowAction> actions;
  CharMap.OnLoadFinished = [&actions](TWindowAction a) { actions.push_back(a); };

  EXPECT_THAT(ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); }),
              StartsWith("Unmapped character: \"a\" ($61) at column 1 of card 4 in file:-\r"));

  const auto& r = CharMap.Report();
  ASSERT_GE(r.size(), 21u);
  // Only the rows with a count; 98 shows, 99 and more is "*".
  EXPECT_EQ(r[4], "3   " + std::string(" 98  *") + Blanks(21) + "  *" + Blanks(15));
  EXPECT_EQ(r[5], "6     1" + Blanks(42));
  EXPECT_EQ(r[6], "");
  EXPECT_EQ(r[9], "0   " + std::string(" 98  *") + Blanks(30) + "  *" + Blanks(6));
  EXPECT_EQ(std::vector<std::string>(r.begin() + 13, r.begin() + 20),
            (std::vector<std::string>{
                "---------------------------------------------------",
                "Non-Standard characters (ASCII) used in loaded file:-", " $3A :  150", " $61 a  1",
                "", "Unmapped characters (ASCII) used in loaded file:-", " $61 a  1"}));
  EXPECT_EQ(r.back(), "s=Space d=Delta  o=Lozenge  g=Group mark  r=Record mark ");
  // The cards before the failing line stay.
  ASSERT_EQ(Cards.size(), 3u);
  EXPECT_EQ(Cards[2], std::string(150, ':'));
  EXPECT_EQ(CharMap.Usage()[':'], 150u);
  EXPECT_EQ(actions, std::vector<TWindowAction>{TWindowAction::Show});
}

TEST_F(CharMapTest, UnmappedCharacterMessage) {
  std::string map(MapChars);
  map[49] = 'a'; // this deck punches "a" for A
  SetMappingString(map);
  std::string file = Files.Write("deck.crd", "a1\naBA\n");
  EXPECT_EQ(ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); }),
            "Unmapped character: \"A\" ($41) at column 3 of card 2 in file:-\r" + file +
                "\rCard in error (original):-\raBA" + Blanks(77) + "\rPartially translated:-\rABA" +
                Blanks(77) + "\rMapping String:-\r" + map);
  EXPECT_EQ(Cards, std::vector<std::string>{"A1" + Blanks(78)});
  EXPECT_EQ(CharMap.LastWindowAction(), TWindowAction::Show);
}

TEST_F(CharMapTest, UnmappedBytesThatCannotBePrintedShowAsHex) {
  SetMappingString(std::string(MapChars));
  std::string file = Files.Write("deck.crd", std::string("AB\0CD\x1b\xe9", 7) + "\n");
  std::string message = ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); });
  EXPECT_EQ(message, "Unmapped character: \"\\x00\" ($00) at column 3 of card 1 in file:-\r" +
                         file + "\rCard in error (original):-\rAB\\x00CD\\x1B\\xE9" + Blanks(73) +
                         "\rPartially translated:-\rAB\\x00CD\\x1B\\xE9" + Blanks(73) +
                         "\rMapping String:-\r" + std::string(MapChars));
  EXPECT_EQ(message.find('\0'), std::string::npos);

  // A control file mapping line with a NUL twice.
  EXPECT_EQ(ErrorOf([&] { LookupCMCMapping(Cmc(std::string("#A\0\0\n", 5)), "deck.crd"); }),
            "Duplicate character: \"\\x00\" ($00) in Mapping string:-\rA\\x00\\x00" + Blanks(61) +
                "\rin Character Map Control file, line 1");
}

TEST_F(CharMapTest, OneBadCharacterInAHugeLineGivesAShortMessage) {
  SetMappingString(std::string(MapChars));
  std::string line(10'000'000, 'A');
  line[5'000'000] = 'a';
  std::string file = Files.Write("deck.crd", "1\n" + line + "\n");
  std::string message = ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); });
  EXPECT_LT(message.size(), 1000u);
  const std::string around = "[4999900 characters cut]" + std::string(100, 'A') + "a" +
                             std::string(99, 'A') + "[4999900 characters cut]";
  EXPECT_EQ(message, "Unmapped character: \"a\" ($61) at column 5000001 of card 2 in file:-\r" +
                         file + "\rCard in error (original):-\r" + around +
                         "\rPartially translated:-\r" + around + "\rMapping String:-\r" +
                         std::string(MapChars));
  EXPECT_EQ(Cards.size(), 1u);

  // Near the start of the line only the end is cut.
  line[5'000'000] = 'A';
  line[3] = 'a';
  Files.Write("deck.crd", line);
  Cards.clear();
  EXPECT_THAT(ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); }),
              testing::HasSubstr("(original):-\rAAAa" + std::string(99, 'A') +
                                 "[9999897 characters cut]\r"));
}

TEST_F(CharMapTest, FilesThatCannotBeReadAreNotCalledMissing) {
  std::filesystem::create_directory(Files.Path("folder.crd"));
  std::filesystem::create_symlink(Files.Path("loop.crd"), Files.Path("loop.crd"));
  Files.Write("plain", "x");
  const std::string longName = Files.Path(std::string(300, 'n') + ".crd");
  struct Case {
    std::string Path, Reason;
  } cases[] = {
      {Files.Path("folder.crd"), "Is a directory"},
      {Files.Path("loop.crd"), "Too many levels of symbolic links"},
      {longName, "File name too long"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf([&] { CharMap.LoadCardFile(c.Path, Cards, false); }),
              "File cannot be read:-\r" + c.Path + "\r" + c.Reason);
    EXPECT_EQ(ErrorOf([&] { LookupCMCMapping(c.Path, "deck.crd"); }),
              "Character Map Control file: " + c.Path + " cannot be read: " + c.Reason);
  }
  // A folder on the way that is a file: the name is not there.
  EXPECT_EQ(ErrorOf([&] { CharMap.LoadCardFile(Files.Path("plain/deck.crd"), Cards, false); }),
            "File does not exist:-\r" + Files.Path("plain/deck.crd"));

  // A folder named like the control file does not fall back to the basic set.
  UseCMCFile = true;
  std::filesystem::create_directory(Files.Path("TAVRO.CMC"));
  std::string deck = Files.Write("deck.crd", "A\n");
  EXPECT_EQ(ErrorOf([&] { CharMap.LoadCardFile(deck, Cards, false); }),
            "Character Map Control file: " + Files.Path("TAVRO.CMC") +
                " cannot be read: Is a directory");
  EXPECT_TRUE(Cards.empty());
}

TEST_F(CharMapTest, TranslationOfLinesAndUpperCase) {
  std::string file = Files.Write("deck.crd", "\n" + std::string(100, 'A') + "\nAb:\n");
  // BasicMinChars lacks ":" (code 13) and "b".
  EXPECT_THAT(ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); }),
              StartsWith("Unmapped character: \"b\" ($62) at column 2 of card 3 in"));
  ASSERT_EQ(Cards.size(), 2u);
  EXPECT_EQ(Cards[0], Blanks(80)) << "an empty line is a blank card";
  EXPECT_EQ(Cards[1], std::string(100, 'A')) << "a long line stays whole";

  Cards.clear();
  MappingString = MapChars;
  CharMap.LoadCardFile(file, Cards, true);
  ASSERT_EQ(Cards.size(), 3u);
  EXPECT_EQ(Cards[2], "AB:" + Blanks(77));
  EXPECT_TRUE(CharMap.UpperCase());
  EXPECT_EQ(CharMap.Usage()['B'], 1u) << "counted after folding";
  EXPECT_EQ(CharMap.Usage()['b'], 0u);
}

TEST_F(CharMapTest, TranslationThroughTheFileMapping) {
  // A deck punched in a set of its own: "'" for the lozenge, "[" for ")". Other decks take the
  // default, the last mapping line.
  std::string odd(MapChars);
  odd[60] = '\'';
  odd[45] = '[';
  UseCMCFile = true;
  Cmc("#" + odd + "\n!ODD ; odd deck\n#" + std::string(MapChars) + "\n");
  CharMap.LoadCardFile(Files.Write("odd.crd", "'[A\n"), Cards, false);
  EXPECT_EQ(MappingString.Get(), odd);
  CharMap.LoadCardFile(Files.Write("std.crd", "o)A\n"), Cards, false);
  EXPECT_EQ(Cards, std::vector<std::string>(2, "o)A" + Blanks(77)));
}

TEST_F(CharMapTest, EmptyFile) {
  std::string file = Files.Write("empty.crd", "");
  CharMap.LoadCardFile(file, Cards, false);
  EXPECT_TRUE(Cards.empty());
  const auto& r = CharMap.Report();
  ASSERT_GE(r.size(), 18u);
  EXPECT_EQ(
      std::vector<std::string>(r.begin() + 2, r.begin() + 18),
      (std::vector<std::string>{"ASCII character usage of loaded file (>99=*):-", Header, "",
                                "BCD code usage of loaded file (>99=*):-", Header, "0" + Blanks(48),
                                "1" + Blanks(48), "2" + Blanks(48), "3" + Blanks(48), Hyphens,
                                "Non-Standard characters (ASCII) used in loaded file:-", "none", "",
                                "Unmapped characters (ASCII) used in loaded file:-", "none", ""}));
  EXPECT_EQ(CharMap.LastWindowAction(), TWindowAction::Hide);
}

// A regular file that reports no size may still hold text, as the files of /proc do.
TEST_F(CharMapTest, AFileThatReportsNoSizeIsReadToItsEnd) {
  struct stat info {};
  const char* file = "/proc/sys/kernel/ostype"; // "Linux"
  ASSERT_EQ(::stat(file, &info), 0);
  ASSERT_TRUE(S_ISREG(info.st_mode));
  ASSERT_EQ(info.st_size, 0);
  CharMap.LoadCardFile(file, Cards, true);
  EXPECT_EQ(Cards, std::vector<std::string>{"LINUX" + Blanks(75)});
}

TEST_F(CharMapTest, BcdUsageCountsWithTheFileOwnMapping) {
  UseCMCFile = true;
  MappingString = Map("ABC"); // the previous file's mapping
  Cmc("#" + std::string(MapChars) + "\n");
  CharMap.LoadCardFile(Files.Write("deck.crd", "1\n"), Cards, false);
  EXPECT_EQ(CharMap.Report()[8], "0     1" + Blanks(42));
}

TEST_F(CharMapTest, LoadFailuresBeforeTranslation) {
  std::vector<TWindowAction> actions;
  CharMap.OnLoadFinished = [&actions](TWindowAction a) { actions.push_back(a); };
  CharMap.ShowMappingReport();

  std::string missing = Files.Path("missing.crd");
  EXPECT_EQ(ErrorOf([&] { CharMap.LoadCardFile(missing, Cards, false); }),
            "File does not exist:-\r" + missing);
  EXPECT_TRUE(CharMap.Report().empty()) << "report cleared";

  // The control file is needed only while UseCMCFile is set.
  UseCMCFile = true;
  MappingString = MapChars;
  std::string file = Files.Write("deck.crd", "A\n");
  EXPECT_EQ(ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); }),
            "Character Map Control file: " + Files.Path("TAVRO.CMC") + " does not exist");
  EXPECT_EQ(MappingString.Get(), BasicMinChars);
  EXPECT_EQ(CharMap.Report(),
            (std::vector<std::string>{"Loaded file: " + file, "",
                                      "ASCII character usage of loaded file (>99=*):-", Header,
                                      "4     1" + Blanks(42), ""}));

  Cmc("#AA\n");
  EXPECT_THAT(ErrorOf([&] { CharMap.LoadCardFile(file, Cards, false); }),
              StartsWith("Duplicate character: \"A\" ($41) in Mapping string:-\r"));
  EXPECT_TRUE(Cards.empty());
  EXPECT_EQ(actions, std::vector<TWindowAction>(3, TWindowAction::None));

  UseCMCFile = false;
  SetMappingString(" A");
  CharMap.LoadCardFile(file, Cards, false);
  EXPECT_EQ(Cards, std::vector<std::string>{"1" + Blanks(79)}) << "the script's mapping, unchanged";
  EXPECT_EQ(actions.back(), TWindowAction::Hide);
}

TEST_F(CharMapTest, ReplacingTheMappingStringWhileAnotherThreadReads) {
  std::atomic<bool> done{false};
  std::thread script([&done] {
    for (int i = 0; i < 2000; ++i)
      SetMappingString(std::string(i % 2 ? MapChars : BasicMinChars));
    done = true;
  });
  unsigned torn = 0;
  while (!done) {
    std::string map = MappingString.Get();
    if (map != MapChars && map != BasicMinChars) ++torn;
  }
  script.join();
  EXPECT_EQ(torn, 0u);
}
