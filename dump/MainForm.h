#pragma once
// QUIL's window: Dump lists the tape image in slices between events, so the window answers at once
// however large the image; Find selects the next line at which a block holds a text.
//
// Everything runs on the window thread. A Dump, Find or Exit clicked while a dump is under way is
// handled between two slices, never inside one: a new Dump stops the old one before it replaces
// the reader and the blocks, and Find reads only blocks already listed.
#include "dump/TapeDump.h"

#include <QAbstractListModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class TDumpModel : public QAbstractListModel {
public:
  explicit TDumpModel(QObject* parent) : QAbstractListModel(parent) {}
  int rowCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  const TDumpListing& Listing() const { return Blocks; }
  void Clear();
  void Add(std::vector<TTapeBlock> blocks);

private:
  TDumpListing Blocks;
};

class TMainForm : public QWidget {
public:
  // fileName: the image Dump lists, "D1401TP.BCD" unless the command line names another.
  explicit TMainForm(std::string fileName = "D1401TP.BCD", QWidget* parent = nullptr);

  void PBDumpClick();
  void PBFindClick();
  void PBExitClick() { close(); }

  bool Dumping() const { return Slices.isActive(); }
  const TDumpListing& Listing() const { return Model->Listing(); }
  QListView* List() const { return LBDump; }
  QLineEdit* FindBox() const { return EBFind; }
  // How long one slice of a dump may take; the window answers between slices.
  int SliceMilliseconds = 20;
  // Message boxes go through here, so that a test can take them.
  std::function<void(const QString&)> ShowMessage;
  std::function<void(const QString&)> ShowError;

protected:
  void closeEvent(QCloseEvent* event) override;

private:
  void DumpSlice();

  std::string FileName;
  QLabel* Label1;
  QLabel* Label2;
  QPushButton* PBDump;
  QLineEdit* EBFind;
  QPushButton* PBFind;
  QPushButton* PBExit;
  QListView* LBDump;
  TDumpModel* Model;
  std::unique_ptr<TTapeBlockReader> Reader;
  QTimer Slices;
};
