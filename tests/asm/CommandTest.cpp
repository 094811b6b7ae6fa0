// tavro-asm's files: a deck or listing that cannot be written fails the command and leaves the
// earlier file whole; a source that cannot be read is reported with the system's reason.
#include "asm/Command.h"
#include "platform/WriteFailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

class CommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavro-asm-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string Write(const std::string& name, const std::string& text) const {
    std::ofstream(Dir / name, std::ios::binary) << text;
    return (Dir / name).string();
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(Dir / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  size_t FileCount() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(Dir), fs::directory_iterator()));
  }

  fs::path Dir;
  std::ostringstream Err;
};

// Many constants: a deck of several cards and a listing of many lines.
std::string LongProgram() {
  std::string source = "START    H    START\n";
  for (int i = 0; i < 300; ++i)
    source += "         DCW  @" + std::string(40, 'A' + i % 26) + "@\n";
  return source + "         END  START\n";
}

TEST_F(CommandTest, AFailedWriteKeepsTheEarlierDeckAndFails) {
  std::string source = Write("prog.s", LongProgram());
  std::string deck = (Dir / "prog.CRD").string(), listing = (Dir / "prog.lst").string();
  ASSERT_EQ(AssemblerCommand({source, "-l", listing}, Err), 0) << Err.str();
  const std::string earlierDeck = Read("prog.CRD"), earlierListing = Read("prog.lst");
  ASSERT_GT(earlierDeck.size(), 4096u);

  Write("prog.s", LongProgram() + "DATA CARD\n");
  {
    TWriteFailure failure(4096);
    EXPECT_EQ(AssemblerCommand({source, "-l", listing}, Err), 1);
  }
  EXPECT_THAT(Err.str(), HasSubstr("tavro-asm: Unable to write to " + deck + ": File too large"));
  EXPECT_THAT(Err.str(),
              HasSubstr("tavro-asm: Unable to write to " + listing + ": File too large"));
  EXPECT_EQ(Read("prog.CRD"), earlierDeck);
  EXPECT_EQ(Read("prog.lst"), earlierListing);
  EXPECT_EQ(FileCount(), 3u) << "no temporary file left";

  // Deck and listing are replaced together or not at all: a listing that cannot be written keeps
  // the earlier deck, and a deck that cannot be written the earlier listing.
  Err.str("");
  EXPECT_EQ(AssemblerCommand({source, "-l", "/dev/full"}, Err), 1);
  EXPECT_THAT(Err.str(), HasSubstr("Unable to write to /dev/full: No space left on device"));
  EXPECT_EQ(Read("prog.CRD"), earlierDeck);
  Err.str("");
  EXPECT_EQ(AssemblerCommand({source, "-l", listing, "-o", "/dev/full"}, Err), 1);
  EXPECT_THAT(Err.str(), HasSubstr("Unable to write to /dev/full: No space left on device"));
  EXPECT_EQ(Read("prog.lst"), earlierListing);
  EXPECT_EQ(FileCount(), 3u) << "no temporary file left";

  Err.str("");
  fs::create_directory(Dir / "folder.CRD");
  EXPECT_EQ(AssemblerCommand({source, "-o", (Dir / "folder.CRD").string()}, Err), 1);
  EXPECT_THAT(Err.str(), HasSubstr("folder.CRD: Is a directory"));
}

TEST_F(CommandTest, ASourceThatCannotBeReadIsReportedWithTheReason) {
  fs::create_directory(Dir / "folder.s");
  struct Case {
    std::string Source, Reason;
  } cases[] = {
      {(Dir / "missing.s").string(), "No such file or directory"},
      {(Dir / "folder.s").string(), "Is a directory"},
      {(Dir / std::string(300, 'n')).string(), "File name too long"},
  };
  for (const Case& c : cases) {
    Err.str("");
    EXPECT_EQ(AssemblerCommand({c.Source}, Err), 1) << c.Source;
    EXPECT_EQ(Err.str(), "tavro-asm: cannot read " + c.Source + ": " + c.Reason + "\n");
  }
  EXPECT_EQ(FileCount(), 1u) << "no deck written";
}

} // namespace
