#pragma once
// Character maps: how card files written in a host character set of their own become card images
// in the internal set (MapChars).
//
// The mapping string is the active map: position p holds the file character that stands for BCD
// code p, and a file character maps to the position of its first occurrence. A card file takes
// its mapping from the Character Map Control file (program directory + base name + ".CMC"), or,
// after a script's CHARMAP, from the string the script set. The control file is read line by line:
//
//   #chars      a mapping line: up to 64 characters, padded with blanks, active at once
//   !NAME;text  a deck name line: a card file whose name (no directory, cut before the first ".")
//               is NAME uses the mapping in force here; reading stops
//   other       a comment
//
// With no matching deck name the last mapping line is in force, so a final mapping line is the
// default for every card file the control file does not name.
//
// Card codes. The above is TAVRO's own card code. Decks made for SimH's 1401 (files named ".cd")
// are in SimH's card code, current or old: their mapping is found in the control file by a card
// code line instead, and lower-case letters read as upper case, as SimH reads them:
//
//   %CODE xy ...  the mapping line read last is card code CODE's (SIMH, SIMH-OLD); each pair xy
//                 after the name says that the file character x reads as the mapping's y (an
//                 alternate, such as "(" for "%" in decks punched for the FORTRAN compiler).
//                 Anything after a ";" is a comment; reading stops here
//
// A card code line is a comment to a lookup for TAVRO's card code, and a deck name line to one
// for a card code. The printer prints, and a saved stacker is written, in the card code and
// mapping of the card file loaded last, so that the output of a SimH deck compares with SimH's.
#include "platform/Exception.h"
#include "platform/Relaxed.h"

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The active mapping string: at most 64 characters. Written by the window thread (control file
// lookup, the edit box) and by the script thread (SetMappingString); read by the window thread
// (translation, report, printer). A string cannot be replaced atomically, so a lock guards it and
// readers take a copy: a load or a print line works on one consistent map even if a script
// replaces it meanwhile.
class TMappingString {
public:
  explicit TMappingString(std::string_view text);
  // Stores the first 64 characters of text.
  TMappingString& operator=(std::string_view text);
  operator std::string() const { return Get(); }
  std::string Get() const;
  // The character for code; a blank for a code beyond the end of a short string.
  char At(uint8_t code) const;

private:
  mutable std::mutex Lock;
  std::string Text;
};

extern TMappingString MappingString;

// True when the next card file takes its mapping from the Character Map Control file; false when
// a script's mapping string is to be used unchanged. Written by the window and script threads.
extern TRelaxed<bool> UseCMCFile;

// Any thread. The character of the active map for code; the printer prints through it, so its
// lines follow the character set of the card file loaded last.
char BcdToMapChar(uint8_t code);

// Any thread. Pads text with blanks to 64 characters and makes it the mapping string, then
// checks it: a non-blank character at two positions throws Exception. The string stays active
// even when the check fails.
void SetMappingString(const std::string& text);

// Window thread (the character map window's edit box). The text, cut to 64 characters, becomes
// the mapping string as it is: not padded, not checked.
void EditMappingString(const std::string& text);

// Window thread. Looks up the mapping for a card file in the control file cmcFileName and makes
// it the active mapping string (BasicMinChars when the file has no mapping line). Throws
// Exception when the control file does not exist, cannot be read (a folder of that name, no
// permission: the message gives the system's reason) or a mapping line holds a duplicate.
void LookupCMCMapping(const std::string& cmcFileName, const std::string& cardFileName);

enum class TCardCode : uint8_t { Tavro, SimH, SimHOld };

// "tavro", "simh", "simh-old"; nothing for any other name.
std::optional<TCardCode> ParseCardCode(std::string_view name);
const char* CardCodeName(TCardCode code);
// A SimH deck's name: it ends in ".cd", in any case.
bool IsSimHDeckName(const std::string& fileName);

// The card code chosen for every card file (the command line's --card-code), or none: then a
// card file is in SimH's current card code when IsSimHDeckName, else in TAVRO's. Any thread.
void ChooseCardCode(std::optional<TCardCode> code);
TCardCode CardCodeOf(const std::string& cardFileName);

// A file character that reads as the code of another.
struct TAlternate {
  char From, To; // To: the mapping string's character
};

// Window thread. Looks up the mapping and alternates of a card code other than TAVRO's in the
// control file and makes the mapping the active mapping string. Throws Exception as
// LookupCMCMapping, and when the file names no such card code or a card code line is malformed.
std::vector<TAlternate> LookupCardCode(const std::string& cmcFileName, TCardCode code);

// What a load asks of the character map window: a full load hides it; an unmapped character
// shows it, so the operator sees the report of the failing file beside the error.
enum class TWindowAction { None, Show, Hide };

// The character set processor without its window. Window thread only.
class TCharMap {
public:
  // cmcFileName: program directory + program base name + ".CMC".
  explicit TCharMap(std::string cmcFileName);

  // Clears the report and lists the mapping part of it for the active mapping string; the
  // window's creation shows this.
  void ShowMappingReport();

  // Counts and reports the usage of the card file, selects its mapping (from the control file
  // while UseCMCFile is set) and appends one translated card per line to cards. Throws Exception
  // on the first error; cards translated before a failing line stay in cards. Messages show the
  // file's bytes that are not printable as \xHH and cut a long card to the part around the error.
  void LoadCardFile(const std::string& fileName, std::vector<std::string>& cards, bool upperCase);
  // The same, handing each card to addCard as it is translated (valid for the call only), so that
  // a deck goes into the hopper without a copy of the whole deck on the way.
  using TCardSink = std::function<void(std::string_view card)>;
  void LoadCardFile(const std::string& fileName, const TCardSink& addCard, bool upperCase);

  // The report, one list box line per element.
  const std::vector<std::string>& Report() const { return ReportLines; }
  // Usage counts of the last card file, by host byte.
  const std::array<uint32_t, 256>& Usage() const { return UsageCounts; }
  bool UpperCase() const { return UpperCaseFlag; }
  // The card code of the card file loaded last; TAVRO's after a script's own mapping.
  TCardCode LastCardCode() const { return CardCode; }
  // The window's request from the last load (None when it failed before translating).
  TWindowAction LastWindowAction() const { return WindowAction; }

  // Called at the end of every load, also a failing one, so the window can show the report and
  // act on the window request.
  std::function<void(TWindowAction)> OnLoadFinished;

private:
  void LoadAndReport(const std::string& fileName, const TCardSink& addCard);
  void AddMappingPart(const std::string& map);

  std::string CMCFile;
  std::array<uint32_t, 256> UsageCounts{};
  bool UpperCaseFlag = false;
  TCardCode CardCode = TCardCode::Tavro;
  std::vector<std::string> ReportLines;
  TWindowAction WindowAction = TWindowAction::None;
};

// Report layouts, for the window and the tests.
std::string GridHeader();
// A usage row: the hexadecimal digit, then 16 counts right-aligned in 3 characters (blank for 0,
// "*" for 99 and above).
std::string UsageRow(unsigned digit, const uint32_t* counts16);
// A character grid (header and four rows) of a 64-character string; code 0 shows as "s".
std::vector<std::string> CharacterGrid(const std::string& chars);
