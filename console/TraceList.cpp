#include "console/TraceList.h"

#include "platform/Exception.h"

#include <QTimer>

#include <cstdio>

namespace {
constexpr int BatchInterval = 40; // ms
}

QColor TraceKindColour(char kind) {
  switch (kind) {
  case 'I': return QColor(0x00, 0x00, 0x00);
  case 'D': return QColor(0x80, 0x80, 0x80);
  case 'R': return QColor(0x00, 0x00, 0xFF);
  case 'S': return QColor(0x65, 0xCA, 0x00);
  case 'T': return QColor(0x00, 0x80, 0x00);
  case 'E': return QColor(0xFF, 0x00, 0x00);
  default: return QColor(0xFF, 0x80, 0x40);
  }
}

TTraceModel::TTraceModel(TTraceLog& log, QObject* parent) : QAbstractListModel(parent), Log(log) {
  LogNotice = std::make_unique<TNoticeConnection>(Log.Changed, this, [this] { LogChanged(); });
}

void TTraceModel::LogChanged() {
  if (FlushPending) return;
  FlushPending = true;
  QTimer::singleShot(BatchInterval, this, &TTraceModel::Flush);
}

void TTraceModel::Flush() {
  FlushPending = false;
  const unsigned generation = Log.Generation();
  const size_t count = Log.Count();
  if (generation != ShownGeneration || count < Shown) {
    beginResetModel();
    Shown = count;
    ShownGeneration = generation;
    endResetModel();
    if (count > 0) emit Appended();
    return;
  }
  if (Shown >= count) return;
  beginInsertRows(QModelIndex(), static_cast<int>(Shown), static_cast<int>(count) - 1);
  Shown = count;
  endInsertRows();
  emit Appended();
}

int TTraceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Shown);
}

QVariant TTraceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(Shown)) return {};
  const std::string line = Log.Line(static_cast<size_t>(index.row()));
  if (line.empty()) return {};
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromUtf8(line.data() + 1, static_cast<qsizetype>(line.size()) - 1);
  case Qt::ForegroundRole: return TraceKindColour(line[0]);
  case KindRole: return QChar::fromLatin1(line[0]);
  default: return {};
  }
}
