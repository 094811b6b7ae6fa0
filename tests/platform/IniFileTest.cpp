#include "platform/IniFile.h"
#include "platform/Exception.h"
#include "platform/WriteFailure.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

class IniFileTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(Dir.isValid()); }

  std::string PathOf(const std::string& name) const {
    return Dir.filePath(QString::fromStdString(name)).toStdString();
  }
  void WriteRaw(const std::string& text) {
    std::ofstream out(Path, std::ios::binary);
    out << text;
  }
  std::string ReadRaw() const {
    std::ifstream in(Path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  bool FileExists() const { return std::ifstream(Path).good(); }

  QTemporaryDir Dir;
  std::string Path = PathOf("TAVRO.INI");
};

// Written on Windows: CR LF, keys in any case, blanks around '=', a path with backslashes.
const char* const WindowsFile = "; TAVRO settings\r\n"
                                "Stray=before any section\r\n"
                                "[Operation]\r\n"
                                "StartupScript = C:\\TAVRO\\decks\\n1.OCL \r\n"
                                "  coreinitcheck\t=\t1\r\n"
                                "Quoted=\" padded \"\r\n"
                                "Single='x'\r\n"
                                "Empty=\r\n"
                                ";Commented=1\r\n"
                                "not a key line\r\n"
                                "\r\n"
                                "[ core storage ]\r\n"
                                "SIZE=16000\r\n";

TEST_F(IniFileTest, ReadsWithWindowsRules) {
  WriteRaw(WindowsFile);
  TIniFile ini(Path);
  struct Case {
    const char* Section;
    const char* Key;
    const char* Expected;
  };
  const Case cases[] = {
      {"Operation", "StartupScript", "C:\\TAVRO\\decks\\n1.OCL"},
      {"OPERATION", "startupscript", "C:\\TAVRO\\decks\\n1.OCL"},
      {"operation", "CoreInitCheck", "1"},
      {"Operation", "Quoted", " padded "},
      {"Operation", "Single", "x"},
      {"Operation", "Empty", ""},
      {"Operation", ";Commented", "<default>"},
      {"Operation", "Commented", "<default>"},
      {"Operation", "not a key line", "<default>"},
      {"Operation", "Size", "<default>"},
      {"Core Storage", "Size", "16000"},
      {"", "Stray", "<default>"},
      {"Missing", "Size", "<default>"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), c.Expected)
        << c.Section << " / " << c.Key;

  EXPECT_EQ(ini.ReadInteger("Core Storage", "Size", 1400), 16000);
  EXPECT_TRUE(ini.ReadBool("Operation", "CoreInitCheck", false));
  EXPECT_EQ(
      ini.ReadSection("operation"),
      (std::vector<std::string>{"StartupScript", "coreinitcheck", "Quoted", "Single", "Empty"}));
  EXPECT_TRUE(ini.SectionExists("CORE STORAGE"));
  EXPECT_FALSE(ini.SectionExists("Features"));
  EXPECT_TRUE(ini.ValueExists("Operation", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("Operation", "PowerOn"));
}

TEST_F(IniFileTest, ReadsIntegersAndBooleans) {
  struct Case {
    const char* Value;
    int Integer; // read with default -7
    bool Bool;   // read with default true
  };
  const Case cases[] = {
      {"8000", 8000, true},
      {"0", 0, false},
      {"-12", -12, true},
      {"+5", 5, true},
      {"0x1F", 31, true},
      {"$10", 16, true},
      {"2", 2, true},
      {"yes", -7, true},
      {"12abc", -7, true},
      {"", -7, true},
      {"2147483647", 2147483647, true},
      {"2147483648", -7, true},
      {"-2147483648", -2147483647 - 1, true},
  };
  TIniFile ini(Path);
  for (const Case& c : cases) {
    WriteRaw(std::string("[S]\nK=") + c.Value + "\n");
    EXPECT_EQ(ini.ReadInteger("S", "K", -7), c.Integer) << c.Value;
    EXPECT_EQ(ini.ReadBool("S", "K", true), c.Bool) << c.Value;
  }
  WriteRaw("[S]\nK=0\n");
  EXPECT_FALSE(ini.ReadBool("S", "Missing", false));
  EXPECT_TRUE(ini.ReadBool("S", "Missing", true));
}

TEST_F(IniFileTest, MissingFileReadsDefaultsAndFirstWriteCreatesIt) {
  TIniFile ini(Path);
  EXPECT_EQ(ini.ReadString("Operation", "StartupScript", "PowerOn.OCL"), "PowerOn.OCL");
  EXPECT_EQ(ini.ReadInteger("Core Storage", "Size", 1400), 1400);
  EXPECT_FALSE(ini.SectionExists("Operation"));
  EXPECT_TRUE(ini.ReadSection("Operation").empty());
  ini.DeleteKey("Operation", "PowerOn");
  ini.EraseSection("Operation");
  EXPECT_FALSE(FileExists()) << "a deletion that changes nothing must not create the file";

  ini.WriteString("Operation", "StartupScript", "PowerOn.OCL");
  ini.WriteBool("Operation", "CoreInitCheck", false);
  ini.WriteInteger("Core Storage", "Size", 1400);
  EXPECT_EQ(ReadRaw(), "[Operation]\r\nStartupScript=PowerOn.OCL\r\nCoreInitCheck=0\r\n"
                       "[Core Storage]\r\nSize=1400\r\n");
}

TEST_F(IniFileTest, WritesThroughKeepingOtherLines) {
  WriteRaw(WindowsFile);
  TIniFile ini(Path);
  ini.WriteString("OPERATION", "startupscript", "D:\\new\\Start.OCL");
  ini.WriteBool("Operation", "CoreInitCheck", false);
  ini.WriteString("Operation", "Added", "yes");
  ini.WriteInteger("Core Storage", "Size", 4000);
  ini.WriteString("Features", "Trace", "on");
  EXPECT_EQ(ReadRaw(), "; TAVRO settings\r\n"
                       "Stray=before any section\r\n"
                       "[Operation]\r\n"
                       "StartupScript=D:\\new\\Start.OCL\r\n"
                       "coreinitcheck=0\r\n"
                       "Quoted=\" padded \"\r\n"
                       "Single='x'\r\n"
                       "Empty=\r\n"
                       "Added=yes\r\n"
                       ";Commented=1\r\n"
                       "not a key line\r\n"
                       "\r\n"
                       "[ core storage ]\r\n"
                       "SIZE=4000\r\n"
                       "[Features]\r\n"
                       "Trace=on\r\n");
  // Another object on the same file sees every write at once.
  EXPECT_EQ(TIniFile(Path).ReadString("operation", "STARTUPSCRIPT", ""), "D:\\new\\Start.OCL");
}

TEST_F(IniFileTest, KeepsLineEndsAndSeesChangesMadeByOthers) {
  WriteRaw("[Operation]\nPowerOn=1\n[Core Storage]\nSize=8000"); // LF, no final line end
  TIniFile ini(Path);
  EXPECT_EQ(ini.ReadInteger("Core Storage", "Size", 0), 8000);
  ini.WriteString("Core Storage", "Size", "2000");
  EXPECT_EQ(ReadRaw(), "[Operation]\nPowerOn=1\n[Core Storage]\nSize=2000\n");

  WriteRaw("[Core Storage]\r\nSize=12000\r\n");
  EXPECT_EQ(ini.ReadInteger("Core Storage", "Size", 0), 12000);
}

TEST_F(IniFileTest, DeletesKeysAndSections) {
  WriteRaw("[Operation]\r\n"
           "PowerOn=1\r\n"
           "StartupScript=A.OCL\r\n"
           "; about the core\r\n"
           "[Core Storage]\r\n"
           "Size=8000\r\n"
           "[operation]\r\n"
           "poweron=2\r\n"
           "[Features]\r\n"
           "X=1\r\n");
  TIniFile ini(Path);
  ini.DeleteKey("OPERATION", "POWERON");
  EXPECT_FALSE(ini.ValueExists("Operation", "PowerOn")) << "every section of the name";
  EXPECT_EQ(ini.ReadString("Operation", "StartupScript", ""), "A.OCL");
  ini.EraseSection("core storage");
  EXPECT_FALSE(ini.SectionExists("Core Storage"));
  EXPECT_EQ(ini.ReadInteger("Core Storage", "Size", 1400), 1400);
  EXPECT_EQ(ReadRaw(), "[Operation]\r\n"
                       "StartupScript=A.OCL\r\n"
                       "; about the core\r\n"
                       "[operation]\r\n"
                       "[Features]\r\n"
                       "X=1\r\n");
  EXPECT_EQ(ini.ReadSection("Operation"), std::vector<std::string>{"StartupScript"});
  ini.DeleteKey("features", "x");
  EXPECT_FALSE(ini.SectionExists("Features")) << "a section without keys does not exist";
  EXPECT_TRUE(ini.SectionExists("Operation"));
}

TEST_F(IniFileTest, WriteFailureRaisesWithTheFileName) {
  TIniFile ini(PathOf("no such folder/TAVRO.INI"));
  try {
    ini.WriteString("Operation", "StartupScript", "PowerOn.OCL");
    FAIL() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Unable to write to " + ini.FileName() + ": No such file or directory");
  }
  EXPECT_EQ(ini.ReadString("Operation", "StartupScript", "default"), "default");
}

TEST_F(IniFileTest, AFailedRewriteLeavesTheFileAsItWas) {
  WriteRaw(WindowsFile);
  TIniFile ini(Path);
  {
    TWriteFailure failure(50); // every rewrite is longer: it fails part way
    EXPECT_THROW(ini.WriteString("Operation", "StartupScript", "B.OCL"), Exception);
    EXPECT_THROW(ini.DeleteKey("Operation", "Quoted"), Exception);
    EXPECT_THROW(ini.EraseSection("Operation"), Exception);
  }
  EXPECT_EQ(ReadRaw(), WindowsFile);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(Dir.path().toStdString()),
                          std::filesystem::directory_iterator()),
            1)
      << "no temporary file left";
}

TEST_F(IniFileTest, AFolderOfTheFileNameIsAnErrorNotAnEmptyFile) {
  std::filesystem::create_directory(Path);
  std::filesystem::create_directory(Path + "/keep");
  TIniFile ini(Path);
  const std::string unreadable = "Unable to read " + Path + ": Is a directory";
  const std::string unwritable = "Unable to write to " + Path + ": Is a directory";
  auto failure = [](auto action) {
    try {
      action();
    } catch (const Exception& e) {
      return e.Message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(failure([&] { ini.ReadString("Operation", "StartupScript", ""); }), unreadable);
  EXPECT_EQ(failure([&] { ini.ReadInteger("Core Storage", "Size", 1400); }), unreadable);
  EXPECT_EQ(failure([&] { ini.SectionExists("Operation"); }), unreadable);
  EXPECT_EQ(failure([&] { ini.ValueExists("Operation", "X"); }), unreadable);
  EXPECT_EQ(failure([&] { ini.WriteString("Operation", "StartupScript", "A.OCL"); }), unwritable);
  EXPECT_EQ(failure([&] { ini.DeleteKey("Operation", "StartupScript"); }), unwritable);
  EXPECT_TRUE(std::filesystem::is_directory(Path + "/keep"));
}

TEST_F(IniFileTest, ALargeFileReadsAndRewritesWhole) {
  std::string text = "[Operation]\n";
  for (int i = 0; i < 100000; ++i)
    text += "Key" + std::to_string(i) + "=" + std::to_string(i) + "\n";
  text += "[Core Storage]\nSize=8000\n";
  WriteRaw(text);
  TIniFile ini(Path);
  EXPECT_EQ(ini.ReadInteger("Core Storage", "Size", 0), 8000);
  EXPECT_EQ(ini.ReadString("Operation", "Key99999", ""), "99999");
  EXPECT_EQ(ini.ReadSection("Operation").size(), 100000u);
  ini.WriteInteger("Core Storage", "Size", 4000);
  EXPECT_EQ(ReadRaw(), text.substr(0, text.size() - 5) + "4000\n") << "LF line ends kept";
}

} // namespace
