#pragma once
// The panel of one tape drive: a thin view of a TTapeDrive that shows what its UpdateDisplay last
// took, and forwards the operator's buttons to the drive under the tape units' lock.
//
// Everything here runs on the window thread.
#include "tape/TapeDrive.h"

#include <QWidget>

#include <functional>
#include <mutex>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;

class TTapeDrivePanel : public QWidget {
  Q_OBJECT
public:
  // lock: the tape units' device lock, which guards the drive.
  TTapeDrivePanel(TTapeDrive& drive, std::mutex& lock, QWidget* parent = nullptr);

  // The Open dialog: the chosen file's name, or empty. Replaceable for tests.
  std::function<QString(QWidget*, const QString& filter, const QString& defaultExtension,
                        const QString& initialDirectory)>
      OpenDialog;
  // Runs an operation of the drive as the machine runs the operator's actions (the lock taken,
  // a failure reported). Load stores into storage, so it goes through LoadAction, which the owner
  // makes wait for an idle processor.
  std::function<void(const std::function<void()>&)> Action;
  std::function<void(const std::function<void()>&)> LoadAction;

  void PBOpenClick();
  void PBMontClick();
  void PBDMntClick();
  void PBLoadClick();
  void PBSaveClick();
  void CBWriteProtectClick();
  // Shows the drive's display state; reads the drive under the lock.
  void Refresh();

  QLabel* LAUnit;
  QLabel* LATapeName;
  QLabel* LAPosition;
  QLabel* LASize;
  QCheckBox* CBWriteProtect;
  QLabel* PAIndicate;
  QProgressBar* PBPosition;
  QPushButton* PBOpen;
  QPushButton* PBMont;
  QPushButton* PBDMnt;
  QPushButton* PBLoad;
  QPushButton* PBSave;

signals:
  // An operator action changed the drive.
  void Operated();

private:
  void Run(const std::function<void()>& operation);

  TTapeDrive& Drive;
  std::mutex& Lock;
};
