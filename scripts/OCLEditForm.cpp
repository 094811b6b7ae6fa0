#include "scripts/OCLEditForm.h"

#include "scripts/OCLScripter.h"

#include "gui/Fonts.h"
#include "gui/Guarded.h"
#include "gui/WindowRegistry.h"
#include "platform/AtomicFile.h"
#include "platform/Dialogs.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
// The file's lines; a file that cannot be read raises the platform's reason.
std::string ReadText(const std::string& name) {
  const TFileText file = ReadFileText(name);
  if (!file.Opened)
    throw Exception("Cannot open file \"" + name + "\". " + std::strerror(file.Error));
  if (file.Error != 0)
    throw Exception("Cannot read file \"" + name + "\". " + std::strerror(file.Error));
  const std::string& text = file.Text;
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] != '\r')
      lines += text[i];
    else if (i + 1 >= text.size() || text[i + 1] != '\n')
      lines += '\n';
  return lines;
}
} // namespace

TOCLEditForm::TOCLEditForm(std::function<std::string()> scriptName, QWidget* parent)
    : QWidget(parent, Qt::Window), ScriptName(std::move(scriptName)) {
  resize(613, 437);
  if (QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->geometry().center() - rect().center());
  MOText = new QPlainTextEdit(this);
  MOText->setFont(FixedFontPoints(QStringLiteral("Courier New"), 8));
  MOText->setLineWrapMode(QPlainTextEdit::NoWrap);
  PBSave = new QPushButton(QStringLiteral("&Save"), this);
  PBSave->setProperty("tag", 1);
  PBCancel = new QPushButton(QStringLiteral("&Cancel"), this);
  PBCancel->setProperty("tag", 0);
  auto* panel = new QWidget(this);
  panel->setFixedHeight(41);
  auto* buttons = new QHBoxLayout(panel);
  buttons->addWidget(PBSave);
  buttons->addStretch();
  buttons->addWidget(PBCancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(MOText);
  layout->addWidget(panel);
  connect(PBSave, &QPushButton::clicked, this, [this] { Guarded([this] { PBDoneClick(1); }); });
  connect(PBCancel, &QPushButton::clicked, this, [this] { Guarded([this] { PBDoneClick(0); }); });
  connect(MOText, &QPlainTextEdit::modificationChanged, this,
          [this] { Guarded([this] { MOTextChange(); }); });
  RegisterWindow(TWindowId::ScriptEditor, this);
}

void TOCLEditForm::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Guarded([this] { FormShow(); });
}

void TOCLEditForm::FormShow() {
  FileName = ScriptName();
  setWindowTitle(QString::fromStdString("IBM Emulation - Edit Script: " + FileName));
  MOText->clear();
  MOText->document()->setModified(false);
  MOTextChange();
  const std::string text = ReadText(FileName);
  MOText->setPlainText(QString::fromLocal8Bit(text.data(), static_cast<qsizetype>(text.size())));
  MOText->document()->setModified(false);
  MOTextChange();
}

void TOCLEditForm::PBDoneClick(int tag) {
  if (tag == 1 && MOText->document()->isModified()) {
    // Lines ended by CR LF, as the platform writes a memo's lines.
    QStringList lines = MOText->toPlainText().split(QLatin1Char('\n'));
    if (lines.size() > 1 && lines.back().isEmpty()) lines.removeLast();
    TAtomicFile file(FileName);
    for (const QString& line : lines)
      file.Write(line.toLocal8Bit().toStdString() + "\r\n");
    file.Commit();
  }
  MOText->clear();
  MOText->document()->setModified(false);
  hide();
}

void TOCLEditForm::MOTextChange() {
  PBSave->setEnabled(MOText->document()->isModified());
}
