#include "platform/AtomicFile.h"

#include "platform/WriteFailure.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::HasSubstr;

namespace {

class AtomicFileTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavro-atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
  }
  void TearDown() override { fs::remove_all(Dir); }

  std::string PathOf(const std::string& name) const { return (Dir / name).string(); }
  void WriteRaw(const std::string& name, const std::string& text) const {
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }
  std::string ReadRaw(const std::string& name) const {
    std::ifstream in(PathOf(name), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Every name in the folder: a temporary file left behind shows here.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(Dir))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The message of the EFileWrite that action throws, or "no error".
  template <class F> static std::string FailureOf(F action) {
    try {
      action();
    } catch (const EFileWrite& e) {
      EXPECT_THAT(e.Message(), HasSubstr(e.Reason()));
      return e.Message();
    }
    return "no error";
  }

  fs::path Dir;
};

TEST_F(AtomicFileTest, ReplacesTheFileWholeAndKeepsItsPermissions) {
  WriteRaw("deck.crd", "old contents that are longer than the new\n");
  chmod(PathOf("deck.crd").c_str(), 0640);
  {
    TAtomicFile file(PathOf("deck.crd"));
    file.Write("first\r\n");
    file.Write(std::string(200000, 'x')); // more than the buffer: goes out in pieces
    file.Write("\r\nlast");
    EXPECT_EQ(ReadRaw("deck.crd"), "old contents that are longer than the new\n")
        << "the old file stays until the commit";
    file.Commit();
  }
  EXPECT_EQ(ReadRaw("deck.crd"), "first\r\n" + std::string(200000, 'x') + "\r\nlast");
  struct stat info {};
  ASSERT_EQ(stat(PathOf("deck.crd").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.crd"});

  // A new file, and an empty one.
  TAtomicFile empty(PathOf("empty"));
  empty.Commit();
  EXPECT_EQ(ReadRaw("empty"), "");
  EXPECT_EQ(Names(), (std::vector<std::string>{"deck.crd", "empty"}));
}

TEST_F(AtomicFileTest, ThroughASymbolicLinkTheFileItNamesIsReplaced) {
  WriteRaw("real", "old");
  fs::create_symlink(PathOf("real"), PathOf("link"));
  TAtomicFile file(PathOf("link"));
  file.Write("new");
  file.Commit();
  EXPECT_TRUE(fs::is_symlink(PathOf("link")));
  EXPECT_EQ(ReadRaw("real"), "new");
  EXPECT_EQ(Names(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(AtomicFileTest, AFailedWriteLeavesTheOldFileAndNoTemporary) {
  WriteRaw("deck.crd", "the earlier deck\n");
  std::string path = PathOf("deck.crd");
  // Fails in the middle of the stream, as a full disk would.
  EXPECT_EQ(FailureOf([&] {
              TAtomicFile file(path);
              TWriteFailure failure(1000);
              for (int i = 0; i < 10000; ++i)
                file.Write("a card image of some length\r\n");
              file.Commit();
            }),
            "Unable to write to " + path + ": File too large");
  EXPECT_EQ(ReadRaw("deck.crd"), "the earlier deck\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.crd"});

  // Fails at the commit: all of it was still in the buffer.
  EXPECT_EQ(FailureOf([&] {
              TAtomicFile file(path);
              file.Write(std::string(5000, 'y'));
              TWriteFailure failure(1000);
              file.Commit();
            }),
            "Unable to write to " + path + ": File too large");
  EXPECT_EQ(ReadRaw("deck.crd"), "the earlier deck\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.crd"});

  // Abandoned without a commit (the caller failed): nothing changes.
  {
    TAtomicFile file(path);
    file.Write("half");
  }
  EXPECT_EQ(ReadRaw("deck.crd"), "the earlier deck\n");
  EXPECT_EQ(Names(), std::vector<std::string>{"deck.crd"});
}

TEST_F(AtomicFileTest, FailuresNameTheFileAndTheReason) {
  fs::create_directory(PathOf("folder"));
  WriteRaw("folder/inside", "kept");
  WriteRaw("plain", "x");
  struct Case {
    std::string Path, Message;
  } cases[] = {
      {PathOf("folder"), "Unable to write to " + PathOf("folder") + ": Is a directory"},
      {PathOf("none/deck.crd"),
       "Cannot create file \"" + PathOf("none/deck.crd") + "\". No such file or directory"},
      {PathOf("plain/deck.crd"),
       "Cannot create file \"" + PathOf("plain/deck.crd") + "\". Not a directory"},
      {"/dev/full", "Unable to write to /dev/full: No space left on device"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FailureOf([&] {
                TAtomicFile file(c.Path);
                file.Write("text");
                file.Commit();
              }),
              c.Message);
  }
  EXPECT_EQ(ReadRaw("folder/inside"), "kept");
  EXPECT_EQ(Names(), (std::vector<std::string>{"folder", "plain"}));
}

TEST_F(AtomicFileTest, DevicesAreWrittenNotReplaced) {
  TAtomicFile file("/dev/null");
  file.Write("discarded");
  file.Commit();
  struct stat info {};
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

} // namespace

// What was written can be read back, buffered or not, and thrown away before the commit; a device
// written straight cannot.
TEST_F(AtomicFileTest, ReadBackAndTruncateBeforeTheCommit) {
  WriteRaw("print.prn", "old");
  TAtomicFile file(PathOf("print.prn"));
  ASSERT_TRUE(file.CanReadBack());
  const std::string big(100000, 'x');
  file.Write("first ");
  file.Write(big);
  file.Write("last");
  std::string back(10, '\0');
  file.ReadBack(0, back.data(), 6);
  EXPECT_EQ(back.substr(0, 6), "first ");
  file.ReadBack(6 + big.size(), back.data(), 4);
  EXPECT_EQ(back.substr(0, 4), "last");
  EXPECT_THAT(FailureOf([&] { file.ReadBack(6 + big.size(), back.data(), 5); }),
              HasSubstr("Unable to write to"));
  EXPECT_EQ(ReadRaw("print.prn"), "old");

  TAtomicFile again(PathOf("print.prn"));
  again.Write("gone");
  again.Truncate();
  again.Write("kept");
  again.Commit();
  EXPECT_EQ(ReadRaw("print.prn"), "kept");
  EXPECT_FALSE(TAtomicFile("/dev/null").CanReadBack());
}

// A process killed while it wrote a file leaves its temporary file; the next write of that file
// removes it, and leaves those of live processes, of other files and of other programs.
TEST_F(AtomicFileTest, TemporaryFilesOfDeadProcessesAreRemovedAtTheNextSave) {
  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  waitpid(dead, nullptr, 0);
  const std::string deadName = ".print.prn." + std::to_string(dead) + ".0.tmp";
  const std::vector<std::string> kept = {
      ".other.prn." + std::to_string(dead) + ".0.tmp",                       // another file's
      ".print.prn." + std::to_string(getppid()) + ".4.tmp",                  // a live process's
      ".print.prn.12x.0.tmp", ".print.prn." + std::to_string(dead) + ".tmp", // not ours
  };
  WriteRaw(deadName, "half");
  for (const std::string& name : kept)
    WriteRaw(name, "other");
  TAtomicFile file(PathOf("print.prn"));
  file.Write("new");
  file.Commit();
  std::vector<std::string> expected = kept;
  expected.push_back("print.prn");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Names(), expected);
}
