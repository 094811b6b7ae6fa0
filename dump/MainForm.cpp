#include "dump/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFrame>
#include <QMessageBox>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include <new>

namespace {

constexpr int ItemHeight = 13;
const QColor Aqua(0, 255, 255);

QFont FixedFont() {
  QFont font(QStringLiteral("Courier New"), 8);
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  return font;
}

// A line on the list's colour (the selection's when selected), its text without the kind letter
// on white for a header and on the tooltip colour for data.
class TDumpDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    painter->fillRect(option.rect, selected ? palette.highlight().color() : Aqua);
    const QString item = index.data().toString();
    const QString text = item.mid(1);
    // The selected line keeps the selection's colour under its text: the selection's text colour
    // on the light band of a data line could not be read.
    if (!selected) {
      const QColor band =
          item.startsWith('H') ? QColor(Qt::white) : palette.color(QPalette::ToolTipBase);
      const QFontMetrics metrics(option.font);
      const QRect textRect(option.rect.topLeft(),
                           QSize(metrics.horizontalAdvance(text), option.rect.height()));
      painter->fillRect(textRect.intersected(option.rect), band);
    }
    painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
    painter->setFont(option.font);
    painter->drawText(option.rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, text);
  }
  QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
    return {720, ItemHeight};
  }
};

} // namespace

int TDumpModel::rowCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return static_cast<int>(std::min<size_t>(Blocks.LineCount(), INT_MAX));
}

QVariant TDumpModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid()) return {};
  return QString::fromStdString(Blocks.Line(static_cast<size_t>(index.row())));
}

void TDumpModel::Clear() {
  beginResetModel();
  Blocks.Clear();
  endResetModel();
}

void TDumpModel::Add(std::vector<TTapeBlock> blocks) {
  if (blocks.empty()) return;
  size_t lines = Blocks.LineCount();
  for (const TTapeBlock& block : blocks)
    lines += TDumpListing::LinesOf(block);
  // A model counts its rows in int: an image beyond that lists as far as it can be shown.
  const int first = rowCount(), last = static_cast<int>(std::min<size_t>(lines, INT_MAX)) - 1;
  if (last >= first) beginInsertRows({}, first, last);
  for (TTapeBlock& block : blocks)
    Blocks.Add(std::move(block));
  if (last >= first) endInsertRows();
}

TMainForm::TMainForm(std::string fileName, QWidget* parent)
    : QWidget(parent), FileName(std::move(fileName)) {
  setWindowTitle(QStringLiteral("MainForm"));
  QFont font(QStringLiteral("MS Sans Serif"), 8);
  setFont(font);
  setMinimumWidth(400);
  setMaximumWidth(720);
  resize(720, 685);
  move(269, 113);

  auto* panel = new QFrame(this);
  panel->setFixedHeight(62);
  Label1 = new QLabel(QStringLiteral("Offset 01234567 89ABCDEF 01234567 89ABCDEF 01234567 "
                                     "89ABCDEF 01234567 89ABCDEF 01234567 89ABCDEF"),
                      panel);
  Label2 = new QLabel(QStringLiteral("       0                 1                 2                 "
                                     "3                 4"),
                      panel);
  for (QLabel* label : {Label2, Label1}) {
    label->setFont(FixedFont());
    label->setGeometry(10, label == Label1 ? 50 : 40, 671, 13);
  }
  PBDump = new QPushButton(QStringLiteral("&Dump"), panel);
  PBDump->setGeometry(20, 10, 75, 25);
  EBFind = new QLineEdit(panel);
  EBFind->setGeometry(170, 10, 181, 21);
  PBFind = new QPushButton(QStringLiteral("&Find"), panel);
  PBFind->setGeometry(360, 10, 75, 25);
  PBExit = new QPushButton(QStringLiteral("&Exit"), panel);
  PBExit->setGeometry(630, 10, 75, 25);

  LBDump = new QListView(this);
  Model = new TDumpModel(LBDump);
  LBDump->setModel(Model);
  LBDump->setItemDelegate(new TDumpDelegate(LBDump));
  LBDump->setUniformItemSizes(true);
  LBDump->setFont(FixedFont());
  QPalette palette = LBDump->palette();
  palette.setColor(QPalette::Base, Aqua);
  LBDump->setPalette(palette);
  LBDump->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(panel);
  layout->addWidget(LBDump);

  // The find box takes upper case only, as tape characters are.
  connect(EBFind, &QLineEdit::textEdited, EBFind, [this](const QString& text) {
    const int cursor = EBFind->cursorPosition();
    EBFind->setText(text.toUpper());
    EBFind->setCursorPosition(cursor);
  });
  connect(PBDump, &QPushButton::clicked, this, &TMainForm::PBDumpClick);
  connect(PBFind, &QPushButton::clicked, this, &TMainForm::PBFindClick);
  connect(PBExit, &QPushButton::clicked, this, &TMainForm::PBExitClick);
  Slices.setInterval(0);
  connect(&Slices, &QTimer::timeout, this, &TMainForm::DumpSlice);

  ShowMessage = [this](const QString& text) {
    QMessageBox::information(this, QApplication::applicationName(), text);
  };
  ShowError = [this](const QString& text) {
    QMessageBox::critical(this, QApplication::applicationName(), text);
  };
}

void TMainForm::PBDumpClick() {
  std::vector<uint8_t> image;
  try {
    image = ReadTapeFile(FileName);
  } catch (const ETapeImage& e) {
    const QString text = QString::fromStdString(e.what());
    if (text.startsWith(QStringLiteral("Tape file not found: ")))
      ShowMessage(text);
    else
      ShowError(text);
    return; // the list stays as it was
  }
  Slices.stop();
  Reader.reset();
  Model->Clear();
  const TTapeLayout layout = LayoutForImage(FileName, image, TTapeLayout::BCD);
  Reader = std::make_unique<TTapeBlockReader>(std::move(image), layout);
  Slices.start();
}

void TMainForm::DumpSlice() {
  // The window stays responsive while a long image is listed.
  QElapsedTimer clock;
  clock.start();
  std::vector<TTapeBlock> blocks;
  try {
    while (!Reader->Done() && clock.elapsed() < SliceMilliseconds)
      for (int i = 0; i < 64; ++i)
        if (std::optional<TTapeBlock> block = Reader->ReadBlock())
          blocks.push_back(std::move(*block));
        else
          break;
  } catch (const ETapeImage& e) {
    // The blocks listed so far stay.
    Slices.stop();
    Model->Add(std::move(blocks));
    ShowError(QString::fromStdString(e.what()));
    return;
  } catch (const std::bad_alloc&) {
    // This slice's blocks are let go to make room for the message; the earlier ones stay.
    Slices.stop();
    blocks = {};
    ShowError(QStringLiteral("Not enough memory to list the rest of ") +
              QString::fromStdString(FileName));
    return;
  }
  Model->Add(std::move(blocks));
  if (Reader->Done()) Slices.stop();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  Slices.stop();
  QWidget::closeEvent(event);
}

void TMainForm::PBFindClick() {
  const std::string text = EBFind->text().trimmed().toStdString();
  std::optional<size_t> after;
  if (const QModelIndex current = LBDump->currentIndex(); current.isValid())
    after = static_cast<size_t>(current.row());
  const std::optional<size_t> line = Model->Listing().Find(text, after);
  if (!line || *line >= static_cast<size_t>(Model->rowCount())) return;
  const QModelIndex index = Model->index(static_cast<int>(*line));
  LBDump->setCurrentIndex(index);
  LBDump->scrollTo(index);
}
