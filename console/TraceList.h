#pragma once
// The trace list: the lines the trace window shows and saves, as a list model. Each line keeps
// its kind letter (I instruction, D detail, R registers, S script, T thread, E error) as its first
// character; the view shows the rest in the kind's colour.
//
// The list holds at most TraceLimit lines: the line that would exceed it empties the list instead,
// so a long traced run costs bounded memory and the view stays fast.
//
// A line is in the list the moment AddLine returns (its sender may go on); the views learn of new
// lines in batches, a few times a second, so that a traced run that sends a line per instruction
// pays for one layout and repaint per batch rather than per line.
#include <QAbstractListModel>
#include <QColor>

#include <string>
#include <vector>

constexpr size_t TraceLimit = 30000;

// The colour of a line of the given kind (its first character).
QColor TraceKindColour(char kind);

class TTraceModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;

  // Window thread. An empty line is not added.
  void AddLine(const std::string& line);
  void Clear();
  // Window thread: tell the views of the lines added since the last batch now.
  void Flush();
  // Every line, kind letter included, ended by CR LF; replaces the file. Raises Exception when the
  // file cannot be written; the list keeps its lines either way.
  void SaveToFile(const std::string& fileName) const;

  size_t Count() const { return Lines.size(); }
  const std::string& Line(size_t index) const { return Lines[index]; }

  // Qt's view interface. DisplayRole: the text after the kind letter; ForegroundRole: the kind's
  // colour; KindRole: the kind letter.
  static constexpr int KindRole = Qt::UserRole;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

signals:
  // Lines were added to the views.
  void Appended();

private:
  std::vector<std::string> Lines;
  size_t Shown = 0; // the lines the views know of
  bool FlushPending = false;
};
