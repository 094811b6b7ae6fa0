// The lexer: tokens, their kinds, texts and values, and the lexical errors with their lines.
#include "scripts/OCLScripter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
struct TToken {
  int Kind;
  std::string Text;
  int32_t Value = 0; // looked at for numbers only
};

struct TLexCase {
  const char* Name;
  std::string Input;
  std::vector<TToken> Tokens; // up to the end of the file, or the error
  std::string Error;          // empty: the input ends without one
};

// Tokens of input up to the end of the file; the error, if one ends the reading.
std::vector<TToken> Tokens(const std::string& input, std::string& error,
                           const TScriptParams& params = {}) {
  TOCLScripter script(nullptr);
  script.Params = params;
  std::vector<TToken> tokens;
  try {
    script.LoadText("LEX.OCL", input);
    while (script.TokenKind != TkEndOfFile) {
      tokens.push_back({script.TokenKind, script.TokenText,
                        script.TokenKind == TkNumber ? script.TokenValue : 0});
      script.NextToken();
    }
  } catch (const EScriptError& e) {
    error = e.what();
  }
  return tokens;
}

const TLexCase LexCases[] = {
    {"KeywordsInAnyCase",
     "deck Deck DECK",
     {{KwDeck, "DECK"}, {KwDeck, "DECK"}, {KwDeck, "DECK"}},
     ""},
    {"StringsKeepTheirCase", "'Mixed Case'", {{TkString, "Mixed Case"}}, ""},
    {"NumberThenWord", "12AB", {{TkNumber, "12", 12}, {TkWord, "AB"}}, ""},
    {"WordWithDigits", "A1", {{TkWord, "A1"}}, ""},
    {"Hexadecimal",
     "$1F $7fffffff",
     {{TkNumber, "$1F", 31}, {TkNumber, "$7fffffff", 2147483647}},
     ""},
    {"LoneDollar", "$", {}, "Invalid Hexadecimal number: \"$\""},
    {"HexadecimalBeyondSigned", "$80000000", {}, "Invalid Hexadecimal number: \"$80000000\""},
    {"LargestNumber", "2147483647", {{TkNumber, "2147483647", 2147483647}}, ""},
    {"NumberTooLarge", "2147483648", {}, "Invalid number: \"2147483648\""},
    {"UnterminatedAtLineEnd", "'abc\nDECK", {}, "Unterminated string: \"abc\""},
    {"UnterminatedAtCarriageReturn", "'abc\r\n", {}, "Unterminated string: \"abc\""},
    {"UnterminatedAtEnd", "'abc", {}, "Unterminated string: \"abc\""},
    {"TwoApostrophes", "''''", {{TkString, ""}, {TkString, ""}}, ""},
    {"ParameterNotGiven", "&5", {{TkString, ""}}, ""},
    {"OneDigitParameter", "&12", {{TkString, "one"}, {TkNumber, "2", 2}}, ""},
    {"ParameterLetter", "&A", {}, "Invalid Parameter specifier: &A: \"&\""},
    {"TabIsInvalid", "\tDECK", {}, "Invalid character: \"\t\""},
    {"GreaterIsInvalid",
     "IF IAREG > 5",
     {{KwIf, "IF"}, {KwIareg, "IAREG"}},
     "Invalid character: \">\""},
    {"HighByteIsInvalid", "A\x80", {{TkWord, "A"}}, "Invalid character: \"\x80\""},
    // Control characters show as their codes: a NUL would end the message.
    {"ControlIsInvalid", "A\x01", {{TkWord, "A"}}, "Invalid character: \"\\x01\""},
    {"NulIsInvalid", std::string("A\0B", 3), {{TkWord, "A"}}, "Invalid character: \"\\x00\""},
    {"NulInString", std::string("'A\0B'", 5), {}, "Invalid character in string: \"\\x00\""},
    {"EndOfFileByteAfterParameter", "&\x1A", {}, "Invalid Parameter specifier: &\\x1A: \"&\""},
    {"CommentAfterStatement",
     "DECK ; the rest\n* more\n/ and more\nLOAD",
     {{KwDeck, "DECK"}, {TkComment, ""}, {TkComment, ""}, {TkComment, ""}, {KwLoad, "LOAD"}},
     ""},
    {"LessAndNotEqual",
     "< <> < >",
     {{TkLess, ""}, {TkNotEqual, ""}, {TkLess, ""}},
     "Invalid character: \">\""},
    {"Symbols",
     "+=:,()[]",
     {{TkPlus, "+"},
      {TkEquals, "="},
      {TkColon, ":"},
      {TkComma, ","},
      {TkLeftParen, "("},
      {TkRightParen, ")"},
      {TkLeftBracket, "["},
      {TkRightBracket, "]"}},
     ""},
    {"StopIsAKeyword", "STOP PARM", {{KwStop, "STOP"}, {KwParm, "PARM"}}, ""},
    {"NoWordMatchesTheKinds",
     "WORD NUMBER STRING COMMENT",
     {{TkWord, "WORD"}, {TkWord, "NUMBER"}, {TkWord, "STRING"}, {TkWord, "COMMENT"}},
     ""},
    {"LineEndsSeparate",
     "DECK\r\n'x'\nLOAD",
     {{KwDeck, "DECK"}, {TkString, "x"}, {KwLoad, "LOAD"}},
     ""},
    {"EndOfFileByte", "DECK\x1A LOAD", {{KwDeck, "DECK"}}, ""},
};

class LexerTest : public ::testing::TestWithParam<TLexCase> {};
} // namespace

TEST_P(LexerTest, Tokens) {
  const TLexCase& c = GetParam();
  TScriptParams params;
  params[1] = "one";
  std::string error;
  std::vector<TToken> tokens = Tokens(c.Input, error, params);
  EXPECT_EQ(error, c.Error);
  ASSERT_EQ(tokens.size(), c.Tokens.size());
  for (size_t i = 0; i < tokens.size(); ++i) {
    EXPECT_EQ(tokens[i].Kind, c.Tokens[i].Kind) << "token " << i;
    EXPECT_EQ(tokens[i].Text, c.Tokens[i].Text) << "token " << i;
    EXPECT_EQ(tokens[i].Value, c.Tokens[i].Value) << "token " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, LexerTest, ::testing::ValuesIn(LexCases),
                         [](const auto& test) { return std::string(test.param.Name); });

TEST(Lexer, KeywordTableNumbering) {
  EXPECT_STREQ(KeywordTable[1], "endoffile ");
  EXPECT_STREQ(KeywordTable[KwCard], "CARD");
  EXPECT_STREQ(KeywordTable[KwTape1 + 5], "TAPE6");
  EXPECT_STREQ(KeywordTable[KwCorewindow], "COREWINDOW");
  EXPECT_STREQ(KeywordTable[KwTracewindow], "TRACEWINDOW");
  EXPECT_STREQ(KeywordTable[KwBlack], "BLACK");
  EXPECT_STREQ(KeywordTable[KwWhite], "WHITE");
  EXPECT_STREQ(KeywordTable[KwHcolour], "HCOLOUR");
  EXPECT_STREQ(KeywordTable[TkWord], "word");
}

// The end of the file stays the end: every later call gives it again.
TEST(Lexer, EndOfFileRepeats) {
  TOCLScripter script(nullptr);
  script.LoadText("EOF.OCL", "  \r\n ");
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(script.TokenKind, TkEndOfFile);
    script.NextToken();
  }
}

// An error names the line the token stands on; line ends of any kind (LF, CR LF, CR alone) count
// once.
TEST(Lexer, ErrorLines) {
  struct TCase {
    std::string Input;
    unsigned Line;
  } cases[] = {
      {"\tX", 1},        {"DECK\n\n\tX", 3},   {"DECK\r\n\r\n  'abc", 3},      {"A\nB\nC\n$", 4},
      {"A\rB\rC\r$", 4}, {"A\r\rB\n\r\n$", 5}, {std::string("A\r'x\0'", 6), 2}};
  for (const TCase& c : cases) {
    TOCLScripter script(nullptr);
    unsigned line = 0;
    try {
      script.LoadText("L.OCL", c.Input);
      while (script.TokenKind != TkEndOfFile)
        script.NextToken();
    } catch (const EScriptError& e) {
      line = e.Line;
    }
    EXPECT_EQ(line, c.Line) << c.Input;
  }
}

TEST(Lexer, FindLabelSearchesFromTheStart) {
  TOCLScripter script(nullptr);
  script.LoadText("F.OCL", ":ONE DECK\n:TWO LOAD :three SAVE");
  script.FindLabel("Three");
  EXPECT_EQ(script.TokenKind, KwSave);
  script.FindLabel("one");
  EXPECT_EQ(script.TokenKind, KwDeck);
  try {
    script.FindLabel("four");
    FAIL() << "found a label that is not there";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "Label not found: FOUR");
  }
  // A label named by a keyword cannot be found: the word after the colon must be no keyword.
  TOCLScripter keyworded(nullptr);
  keyworded.LoadText("K.OCL", ":DECK LOAD\n:A SAVE");
  try {
    keyworded.FindLabel("A");
    FAIL() << "a keyword after a colon was taken as a label";
  } catch (const EScriptError& e) {
    EXPECT_STREQ(e.what(), "Label identifier expected, found: \"DECK\"");
  }
}
