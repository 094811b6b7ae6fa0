#pragma once
// The trace list: the machine's trace log (core/Trace.h) as a list model for the trace window.
// Each line keeps its kind letter (I instruction, D detail, R registers, S script, T thread,
// E error) as its first character; the view shows the rest in the kind's colour.
//
// A line is in the log the moment its sender's call returns; the views learn of new lines in
// batches, a few times a second, so that a traced run that sends a line per instruction pays for
// one layout and repaint per batch rather than per line.
#include "core/Trace.h"
#include "platform/QtNotice.h"

#include <QAbstractListModel>
#include <QColor>

#include <memory>
#include <string>

// The colour of a line of the given kind (its first character).
QColor TraceKindColour(char kind);

class TTraceModel : public QAbstractListModel {
  Q_OBJECT
public:
  explicit TTraceModel(TTraceLog& log, QObject* parent = nullptr);

  // Window thread. An empty line is not added.
  void AddLine(const std::string& line) { Log.AddLine(line); }
  void Clear() { Log.Clear(); }
  // Window thread: tell the views of the lines added since the last batch now.
  void Flush();
  // Every line, kind letter included, ended by CR LF; replaces the file. Raises Exception when the
  // file cannot be written; the log keeps its lines either way.
  void SaveToFile(const std::string& fileName) const { Log.SaveToFile(fileName); }

  size_t Count() const { return Log.Count(); }
  std::string Line(size_t index) const { return Log.Line(index); }

  // Qt's view interface. DisplayRole: the text after the kind letter; ForegroundRole: the kind's
  // colour; KindRole: the kind letter.
  static constexpr int KindRole = Qt::UserRole;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

signals:
  // Lines were added to the views.
  void Appended();

private:
  void LogChanged();

  TTraceLog& Log;
  size_t Shown = 0;             // the lines the views know of
  unsigned ShownGeneration = 0; // the log's emptyings the views know of
  bool FlushPending = false;
  std::unique_ptr<TNoticeConnection> LogNotice;
};
