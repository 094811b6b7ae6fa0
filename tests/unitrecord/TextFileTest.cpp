#include "unitrecord/TextFile.h"

#include "Support.h"
#include "platform/WriteFailure.h"

#include <gmock/gmock.h>

using ::testing::StartsWith;

TEST(TextFile, SavesLinesEndedByCrLfAndReplacesOnlyWhenComplete) {
  TTempDir files;
  std::string path = files.Path("punch.crd");
  SaveLines(path, {"FIRST", "", std::string(100000, 'x')});
  EXPECT_EQ(files.Read("punch.crd"), "FIRST\r\n\r\n" + std::string(100000, 'x') + "\r\n");

  TRecordList many(20000, std::string(80, 'C'));
  {
    TWriteFailure failure(4096);
    EXPECT_EQ(ErrorOf([&] { SaveLines(path, many); }),
              "Unable to write to " + path + ": File too large");
  }
  EXPECT_EQ(files.Read("punch.crd"), "FIRST\r\n\r\n" + std::string(100000, 'x') + "\r\n")
      << "the earlier file stays whole";

  std::filesystem::create_directory(files.Path("PRN"));
  EXPECT_EQ(ErrorOf([&] { SaveLines(files.Path("PRN"), {"LINE"}); }),
            "Unable to write to " + files.Path("PRN") + ": Is a directory");
  EXPECT_THAT(ErrorOf([&] { SaveLines(files.Path("none/x.prn"), {"LINE"}); }),
              StartsWith("Cannot create file \"" + files.Path("none/x.prn") + "\". "));
  EXPECT_EQ(ErrorOf([&] { SaveLines("/dev/full", {"LINE"}); }),
            "Unable to write to /dev/full: No space left on device");

  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(files.Root()))
    left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"PRN", "punch.crd"})) << "no temporary file left";
}
