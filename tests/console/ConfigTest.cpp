// Settings file and configuration dialog, and the core size rules at start-up and on OK.
#include "ConsoleFixture.h"

#include "machine/ConsoleLogic.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace {
void WriteText(const std::string& name, const std::string& text) {
  std::ofstream out(name, std::ios::binary);
  out << text;
}

int CheckedSize(TConfigForm& config) {
  int checked = 0;
  for (QRadioButton* b : config.RBCS)
    if (b->isChecked()) checked = b->property("tag").toInt();
  return checked;
}
} // namespace

TEST_F(ConsoleTest, SettingsDefaultsAndOkWritesThem) {
  TConfigForm& config = Config();
  EXPECT_EQ(config.windowTitle(), "TAVRO Emulator Configuration");
  config.LoadSettings();
  EXPECT_EQ(config.EBPOSName->text(), "PowerOn.OCL");
  EXPECT_EQ(config.StartupScriptName, "PowerOn.OCL");
  EXPECT_EQ(CheckedSize(config), 1400);
  EXPECT_EQ(config.SelectedSize, 1400);
  EXPECT_FALSE(config.CBCoreInitCheck->isChecked());
  EXPECT_FALSE(CoreInitCheck);

  config.PBOKClick();
  TIniFile file(SettingsPath());
  EXPECT_EQ(file.ReadString("Operation", "StartupScript", "?"), "PowerOn.OCL");
  EXPECT_EQ(file.ReadString("Operation", "CoreInitCheck", "?"), "0");
  EXPECT_EQ(file.ReadString("Core Storage", "Size", "?"), "1400");
  EXPECT_EQ(CoreSize, 1400);
}

TEST_F(ConsoleTest, OkStoresTheScriptWithOclRemovesPowerOnAndKeepsOtherKeys) {
  WriteText(SettingsPath(), "[Operation]\r\nPowerOn=OLD.OCL\r\nOther=kept\r\n");
  TConfigForm& config = Config();
  config.LoadSettings();
  config.EBPOSName->setText("  scripts\\start.TXT ");
  config.PBOKClick();
  EXPECT_EQ(config.EBPOSName->text(), "scripts\\start.OCL");
  TIniFile file(SettingsPath());
  EXPECT_EQ(file.ReadString("Operation", "StartupScript", "?"), "scripts\\start.OCL");
  EXPECT_FALSE(file.ValueExists("Operation", "PowerOn"));
  EXPECT_EQ(file.ReadString("Operation", "Other", "?"), "kept");

  config.EBPOSName->setText("   ");
  config.PBOKClick();
  EXPECT_EQ(file.ReadString("Operation", "StartupScript", "?"), "");
}

TEST(ConfigLogic, ScriptNameWithOcl) {
  const std::pair<const char*, const char*> cases[] = {{"PowerOn.OCL", "PowerOn.OCL"},
                                                       {"start.txt", "start.OCL"},
                                                       {"start", "start.OCL"},
                                                       {" a.b.c ", "a.b.OCL"},
                                                       {"dir.v2/start", "dir.v2/start.OCL"},
                                                       {"C:\\x.y\\go", "C:\\x.y\\go.OCL"},
                                                       {"", ""},
                                                       {"\t ", ""}};
  for (const auto& [name, stored] : cases)
    EXPECT_EQ(ScriptNameWithOCL(name), stored) << name;
}

TEST_F(ProgramTest, SettingsWithWindowsLineEndsAndOtherCaseAreRead) {
  WriteText(SettingsPath(), "[operation]\r\nstartupscript = Boot.ocl\r\nCOREINITCHECK=7\r\n\r\n"
                            "[CORE STORAGE]\r\nsize=16000\r\n");
  Start();
  TConfigForm& config = Config();
  EXPECT_EQ(config.StartupScriptName, "Boot.ocl");
  EXPECT_EQ(config.EBPOSName->text(), "Boot.ocl");
  EXPECT_TRUE(CoreInitCheck);
  EXPECT_TRUE(config.CBCoreInitCheck->isChecked());
  EXPECT_EQ(CheckedSize(config), 16000);
  // The program starts with 8000 positions whatever the settings say; OK applies the setting.
  EXPECT_EQ(CoreSize, 8000);
  config.PBOKClick();
  EXPECT_EQ(CoreSize, 16000);
}

TEST_F(ConsoleTest, OkAppliesTheSizeClearingStorageOnlyWhenItChanges) {
  TConfigForm& config = Config();
  config.LoadSettings();
  config.RBCS[3]->setChecked(true); // 8000, the current size
  EXPECT_EQ(config.SelectedSize, 8000);
  Put(300, "^Q");
  config.PBOKClick();
  EXPECT_EQ(::Core[300].load() & (CellWM | CellCode), CellWM | AsciiToBcdOf('Q'));
  config.RBCS[2]->setChecked(true);
  config.PBOKClick();
  EXPECT_EQ(CoreSize, 4000);
  EXPECT_EQ(::Core[300].load() & (CellWM | CellCode), 0);
  EXPECT_EQ(TIniFile(SettingsPath()).ReadInteger("Core Storage", "Size", 0), 4000);
}

TEST_F(ConsoleTest, CheckBoxAndScriptNameTakeEffectAtTheNextLoad) {
  TConfigForm& config = Config();
  config.LoadSettings();
  config.CBCoreInitCheck->setChecked(true);
  config.EBPOSName->setText("Next.OCL");
  config.PBOKClick();
  EXPECT_FALSE(CoreInitCheck);
  EXPECT_EQ(config.StartupScriptName, "PowerOn.OCL");
  config.LoadSettings();
  EXPECT_TRUE(CoreInitCheck);
  EXPECT_EQ(config.StartupScriptName, "Next.OCL");
}

TEST_F(ProgramTest, SizeThatIsNoneOfTheSixChecksNoButtonAndIsNeitherStoredNorApplied) {
  WriteText(SettingsPath(), "[Core Storage]\r\nSize=5000\r\n");
  Start();
  TConfigForm& config = Config();
  EXPECT_EQ(CheckedSize(config), 0);
  EXPECT_EQ(config.SelectedSize, 0);
  config.PBOKClick();
  EXPECT_EQ(CoreSize, 8000);
  EXPECT_EQ(TIniFile(SettingsPath()).ReadInteger("Core Storage", "Size", 0), 5000);
  // A size clicked and cancelled stays selected until a button is checked again.
  config.RBCS[1]->setChecked(true);
  config.LoadSettings();
  EXPECT_EQ(CheckedSize(config), 0);
  EXPECT_EQ(config.SelectedSize, 2000);
}

TEST_F(ConsoleTest, OptionsShowsTheDialogWithTheStoredSettingsAndOkCloses) {
  WriteText(SettingsPath(), "[Core Storage]\r\nSize=2000\r\n");
  bool shown = false;
  QTimer::singleShot(0, [&] {
    TConfigForm& config = Config();
    shown = config.isVisible() && CheckedSize(config) == 2000;
    config.PBOK->click();
  });
  Console().MIOptions->trigger();
  EXPECT_TRUE(shown);
  EXPECT_FALSE(Config().isVisible());
  EXPECT_EQ(CoreSize, 2000);
}

TEST_F(ConsoleTest, CancelWritesNothing) {
  QTimer::singleShot(0, [&] {
    Config().EBPOSName->setText("Other.OCL");
    Config().PBCancel->click();
  });
  Console().MIOptions->trigger();
  EXPECT_FALSE(QFile::exists(QString::fromStdString(SettingsPath())));
}

TEST_F(ConsoleTest, EveryCoreSizeShowsItsWholeNumberInsideTheDialog) {
  TConfigForm& config = Config();
  for (QRadioButton* size : config.RBCS) {
    const QString text = size->text();
    EXPECT_GE(size->width(), size->sizeHint().width()) << text.toStdString() << " is clipped";
    const QWidget* box = size->parentWidget();
    EXPECT_TRUE(box->rect().contains(size->geometry())) << text.toStdString();
    EXPECT_TRUE(config.rect().contains(box->geometry())) << text.toStdString();
  }
  EXPECT_EQ(config.RBCS[5]->text(), QStringLiteral("16000"));
  EXPECT_TRUE(config.rect().contains(config.PBCancel->geometry()));
}
