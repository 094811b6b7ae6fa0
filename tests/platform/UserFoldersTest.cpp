// The user's configuration folder by the XDG base directory rules, and making it.
#include "platform/UserFolders.h"
#include "platform/Exception.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {
// Sets or clears an environment variable for the life of the object.
class TEnvironment {
public:
  TEnvironment(const char* name, std::optional<std::string> value) : Name(name) {
    if (const char* old = std::getenv(name)) Old = old;
    if (value)
      setenv(name, value->c_str(), 1);
    else
      unsetenv(name);
  }
  ~TEnvironment() {
    if (Old)
      setenv(Name, Old->c_str(), 1);
    else
      unsetenv(Name);
  }

private:
  const char* Name;
  std::optional<std::string> Old;
};

struct TConfigCase {
  const char* Name;
  std::optional<std::string> ConfigHome, Home;
  std::string Expected;
};

class UserConfigFolderTest : public ::testing::TestWithParam<TConfigCase> {};

TEST_P(UserConfigFolderTest, FollowsTheBaseDirectoryRules) {
  const TConfigCase& c = GetParam();
  TEnvironment config("XDG_CONFIG_HOME", c.ConfigHome), home("HOME", c.Home);
  EXPECT_EQ(UserConfigFolder("tavro"), c.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, UserConfigFolderTest,
    ::testing::Values(TConfigCase{"ConfigHome", "/cfg", "/home/u", "/cfg/tavro/"},
                      TConfigCase{"NoConfigHome", std::nullopt, "/home/u",
                                  "/home/u/.config/tavro/"},
                      TConfigCase{"EmptyConfigHome", "", "/home/u", "/home/u/.config/tavro/"},
                      // A relative value is to be ignored, not taken from the current folder.
                      TConfigCase{"RelativeConfigHome", "cfg", "/home/u", "/home/u/.config/tavro/"},
                      TConfigCase{"NoHome", std::nullopt, std::nullopt, ""},
                      TConfigCase{"EmptyHome", std::nullopt, "", ""},
                      TConfigCase{"NoHomeButConfigHome", "/cfg", std::nullopt, "/cfg/tavro/"}),
    [](const auto& c) { return std::string(c.param.Name); });

class MakeFoldersTest : public ::testing::Test {
protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "tavro-folders-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    Dir = pattern;
  }
  void TearDown() override { fs::remove_all(Dir); }
  fs::path Dir;
};

TEST_F(MakeFoldersTest, MakesTheMissingParentsForTheUserAlone) {
  const std::string folder = (Dir / "config" / "tavro").string() + "/";
  MakeFolders(folder);
  ASSERT_TRUE(fs::is_directory(folder));
  EXPECT_EQ(fs::status(Dir / "config").permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_TRUE(FolderWritable(folder));
  // Again, on folders that are there.
  EXPECT_NO_THROW(MakeFolders(folder));
  EXPECT_NO_THROW(MakeFolders((Dir / "config" / "tavro").string()));
}

TEST_F(MakeFoldersTest, AFileInTheWayIsReported) {
  std::ofstream((Dir / "config").string()) << "not a folder";
  const std::string folder = (Dir / "config").string() + "/tavro/";
  try {
    MakeFolders(folder);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create folder " + folder + ": Not a directory");
  }
  const std::string file = (Dir / "config").string();
  try {
    MakeFolders(file);
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cannot create folder " + file + ": Not a directory");
  }
}

TEST_F(MakeFoldersTest, AMissingFolderIsNotWritable) {
  EXPECT_TRUE(FolderWritable(Dir.string() + "/"));
  EXPECT_FALSE(FolderWritable((Dir / "missing").string() + "/"));
}
} // namespace
