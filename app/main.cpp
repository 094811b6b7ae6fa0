// TAVRO, the IBM 1401 emulator.
#include "app/Program.h"
#include "console/Fonts.h"
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QStringList>

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setQuitOnLastWindowClosed(false);
  InstallQtMessageBoxes();
  InstallFontSubstitutes();

  // Qt has taken its own options out of the command line.
  std::vector<std::string> arguments;
  QStringList words = QCoreApplication::arguments();
  for (qsizetype i = 1; i < words.size(); ++i)
    arguments.push_back(words[i].toStdString());

  TProgram program(std::move(arguments));
  program.Start();
  int status = program.Run();
  program.Shutdown();
  return status;
}
