// Every window's mnemonics (Alt+letter) are its own: no two buttons, check boxes, labels with a
// buddy or menu titles of one window, and no two items of one menu, share a letter.
#include "ConsoleFixture.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <map>
#include <string>
#include <vector>

namespace {
// The duplicated mnemonics among texts, as "Alt+R: &Reset, &Resume".
std::vector<std::string> Duplicates(const std::vector<QString>& texts) {
  std::map<int, std::vector<QString>> owners;
  for (const QString& text : texts) {
    const QKeySequence key = QKeySequence::mnemonic(text);
    if (!key.isEmpty()) owners[key[0].toCombined()].push_back(text);
  }
  std::vector<std::string> duplicates;
  for (const auto& [key, named] : owners)
    if (named.size() > 1) {
      QString line = QKeySequence(key).toString() + QStringLiteral(":");
      for (const QString& text : named)
        line += QStringLiteral(" ") + text;
      duplicates.push_back(line.toStdString());
    }
  return duplicates;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string all;
  for (const std::string& line : lines)
    all += line + "; ";
  return all;
}
} // namespace

TEST(Mnemonics, ADuplicateIsFound) {
  EXPECT_EQ(Duplicates({QStringLiteral("&Reset"), QStringLiteral("&Resume"),
                        QStringLiteral("S&top"), QStringLiteral("No mnemonic")})
                .size(),
            1u);
  EXPECT_TRUE(Duplicates({QStringLiteral("&Reset"), QStringLiteral("Res&ume")}).empty());
}

TEST_F(ConsoleTest, EveryWindowsMnemonicsAreUnique) {
  size_t withMnemonics = 0;
  for (const auto& window : Program->Windows()) {
    std::vector<QString> texts;
    for (const QAbstractButton* button : window->findChildren<QAbstractButton*>())
      texts.push_back(button->text());
    for (const QLabel* label : window->findChildren<QLabel*>())
      if (label->buddy() != nullptr) texts.push_back(label->text());
    for (const QMenuBar* bar : window->findChildren<QMenuBar*>())
      for (const QAction* title : bar->actions())
        texts.push_back(title->text());
    const std::string name = window->windowTitle().toStdString();
    EXPECT_EQ(Joined(Duplicates(texts)), "") << name;
    for (const QMenu* menu : window->findChildren<QMenu*>()) {
      std::vector<QString> items;
      for (const QAction* item : menu->actions())
        items.push_back(item->text());
      EXPECT_EQ(Joined(Duplicates(items)), "") << name << ", menu " << menu->title().toStdString();
    }
    for (const QString& text : texts)
      if (!QKeySequence::mnemonic(text).isEmpty()) {
        ++withMnemonics;
        break;
      }
  }
  // The walk reaches the controls: the console, the card read-punch and the dialogs have some.
  EXPECT_GE(withMnemonics, 3u);
}
