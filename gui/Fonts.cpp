#include "gui/Fonts.h"

#include <QFontDatabase>
#include <QStringList>

void InstallFontSubstitutes() {
  // Liberation Mono has the metrics of Courier New; DejaVu Sans Mono is on almost every system.
  QStringList monospace;
  for (const QString& family :
       {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")})
    if (QFontDatabase::hasFamily(family)) monospace << family;
  monospace << QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
  for (const char* name : {"Courier New", "Lucida Console", "lucidia console"})
    if (!QFontDatabase::hasFamily(QString::fromLatin1(name)))
      QFont::insertSubstitutions(QString::fromLatin1(name), monospace);
}

namespace {
QFont Fixed(const QString& family, bool bold) {
  QFont font(family);
  font.setStyleHint(QFont::TypeWriter);
  font.setFixedPitch(true);
  font.setBold(bold);
  return font;
}
} // namespace

QFont FixedFont(const QString& family, int pixelSize, bool bold) {
  QFont font = Fixed(family, bold);
  font.setPixelSize(pixelSize);
  return font;
}

QFont FixedFontPoints(const QString& family, int pointSize, bool bold) {
  QFont font = Fixed(family, bold);
  font.setPointSize(pointSize);
  return font;
}
