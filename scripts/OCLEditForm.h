#pragma once
// The script editor: the current script file in a memo, saved only from Save and only when it was
// changed. Each showing reloads the file.
//
// Window thread only.
#include <QWidget>

#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

class TOCLEditForm : public QWidget {
  Q_OBJECT
public:
  // scriptName: the console's current script name, read at each showing.
  explicit TOCLEditForm(std::function<std::string()> scriptName, QWidget* parent = nullptr);

  void FormShow();
  // Save (tag 1) and Cancel (tag 0).
  void PBDoneClick(int tag);
  void MOTextChange();

  QPlainTextEdit* MOText;
  QPushButton* PBSave;
  QPushButton* PBCancel;

protected:
  void showEvent(QShowEvent* event) override;

private:
  std::function<std::string()> ScriptName;
  std::string FileName; // the file loaded at the last showing
};
