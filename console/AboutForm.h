#pragma once
// The about box: the program's title and version, shown modally from the console's About item.
#include <QDialog>

class QLabel;
class QPushButton;

class TAboutForm : public QDialog {
  Q_OBJECT
public:
  explicit TAboutForm(QWidget* parent = nullptr);

  QLabel* Label1;
  QLabel* Label2;
  QLabel* Label3;
  QPushButton* PBOK;

protected:
  void showEvent(QShowEvent* event) override;
};

// The title line: "IBM 1401 Emulator " and the program's version.
QString AboutTitle();
