#pragma once
// Fixed-pitch fonts. The windows name the fonts of the original desktop ("Courier New",
// "Lucida Console", and the misspelt "lucidia console" some windows carry); on Linux these are
// substituted with an installed monospace family, or every fixed-pitch list turns proportional.
#include <QFont>
#include <QString>

// Window thread, once the application object exists and before any window is created.
void InstallFontSubstitutes();

// A font of the named family that stays fixed-pitch whatever the family resolves to.
QFont FixedFont(const QString& family, int pixelSize, bool bold = false);
QFont FixedFontPoints(const QString& family, int pointSize, bool bold = false);
