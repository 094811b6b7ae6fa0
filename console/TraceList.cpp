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

void TTraceModel::AddLine(const std::string& line) {
  if (line.empty()) return;
  if (Lines.size() >= TraceLimit) {
    Clear();
    return;
  }
  Lines.push_back(line);
  if (!FlushPending) {
    FlushPending = true;
    QTimer::singleShot(BatchInterval, this, &TTraceModel::Flush);
  }
}

void TTraceModel::Flush() {
  FlushPending = false;
  if (Shown >= Lines.size()) return;
  beginInsertRows(QModelIndex(), static_cast<int>(Shown), static_cast<int>(Lines.size()) - 1);
  Shown = Lines.size();
  endInsertRows();
  emit Appended();
}

void TTraceModel::Clear() {
  beginResetModel();
  Lines.clear();
  Lines.shrink_to_fit();
  Shown = 0;
  endResetModel();
}

void TTraceModel::SaveToFile(const std::string& fileName) const {
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr) throw Exception("Cannot create file \"" + fileName + "\"");
  bool ok = true;
  for (const std::string& line : Lines) {
    ok = ok && std::fwrite(line.data(), 1, line.size(), file) == line.size();
    ok = ok && std::fwrite("\r\n", 1, 2, file) == 2;
  }
  ok = std::fclose(file) == 0 && ok;
  if (!ok) throw Exception("Error writing file \"" + fileName + "\"");
}

int TTraceModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Shown);
}

QVariant TTraceModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(Shown)) return {};
  const std::string& line = Lines[static_cast<size_t>(index.row())];
  switch (role) {
  case Qt::DisplayRole:
    return QString::fromUtf8(line.data() + 1, static_cast<qsizetype>(line.size()) - 1);
  case Qt::ForegroundRole: return TraceKindColour(line[0]);
  case KindRole: return QChar::fromLatin1(line[0]);
  default: return {};
  }
}
