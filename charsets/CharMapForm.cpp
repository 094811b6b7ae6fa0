#include "charsets/CharMapForm.h"

#include "gui/Fonts.h"
#include "gui/Guarded.h"
#include "gui/WindowRegistry.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
constexpr int ReportItemHeight = 11;
}

TCharMapForm::TCharMapForm(TCharMap& map, std::mutex& lock, QWidget* parent)
    : QWidget(parent, Qt::Tool), Map(map), MapLock(lock) {
  CreateControls();
  FormCreate();
}

TCharMapForm::~TCharMapForm() {
  std::lock_guard guard(MapLock);
  Map.OnLoadFinished = nullptr;
}

void TCharMapForm::CreateControls() {
  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Label1 = new QLabel(QStringLiteral("Source of Character mappings: "), Panel1);
  RBUseCMC = new QRadioButton(QStringLiteral("CMC file"), Panel1);
  RBUseEBM = new QRadioButton(QStringLiteral("Map below"), Panel1);
  RBUseCMC->setChecked(true);
  auto* row = new QHBoxLayout(Panel1);
  row->setContentsMargins(4, 2, 4, 2);
  row->addWidget(Label1);
  row->addWidget(RBUseCMC);
  row->addWidget(RBUseEBM);
  row->addStretch(1);
  for (QRadioButton* b : {RBUseCMC, RBUseEBM})
    connect(b, &QRadioButton::clicked, this, [this] { Guarded([this] { RBUseCMCClick(); }); });

  EBCharMap = new QLineEdit(this);
  EBCharMap->setMaxLength(64);
  EBCharMap->setFont(FixedFontPoints(QStringLiteral("Lucida Console"), 8));
  EBCharMap->setEnabled(false);
  connect(EBCharMap, &QLineEdit::textChanged, this,
          [this] { Guarded([this] { EBCharMapChange(); }); });

  LBCharMap = new QListWidget(this);
  LBCharMap->setFont(FixedFontPoints(QStringLiteral("Lucida Console"), 8));
  LBCharMap->setUniformItemSizes(true);
  LBCharMap->setSelectionMode(QAbstractItemView::SingleSelection);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(Panel1);
  column->addWidget(EBCharMap);
  column->addWidget(LBCharMap, 1);

  // Room for the 64-character map and the report's widest line.
  const int text = QFontMetrics(EBCharMap->font()).horizontalAdvance(QString(64, QLatin1Char('M')));
  resize(text + 40, 520);
}

void TCharMapForm::FormCreate() {
  setWindowTitle(QStringLiteral("IBM Emulation - Character Set Processor"));
  RegisterWindow(TWindowId::CharMap, this);
  {
    std::lock_guard guard(MapLock);
    // Called under the lock, on the loading thread: the window acts on it later, on its own.
    Map.OnLoadFinished = [this](TWindowAction action) {
      QMetaObject::invokeMethod(
          this, [this, action] { LoadFinished(action); }, Qt::QueuedConnection);
    };
    Map.ShowMappingReport();
  }
  ShowReport();
}

bool TCharMapForm::event(QEvent* event) {
  if (event->type() == QEvent::WindowActivate) Guarded([this] { FormActivate(); });
  return QWidget::event(event);
}

void TCharMapForm::FormActivate() {
  EBCharMap->setText(QString::fromLatin1(MappingString.Get()));
}

void TCharMapForm::EBCharMapChange() {
  EditMappingString(EBCharMap->text().toLatin1().toStdString());
}

void TCharMapForm::RBUseCMCClick() {
  EBCharMap->setEnabled(RBUseEBM->isChecked());
}

void TCharMapForm::ShowReport() {
  std::vector<std::string> report;
  {
    std::lock_guard guard(MapLock);
    report = Map.Report();
  }
  LBCharMap->clear();
  for (const std::string& line : report) {
    auto* item = new QListWidgetItem(QString::fromLatin1(line), LBCharMap);
    item->setSizeHint(
        QSize(0, std::max(ReportItemHeight, QFontMetrics(LBCharMap->font()).height())));
  }
}

void TCharMapForm::LoadFinished(TWindowAction action) {
  ShowReport();
  if (action == TWindowAction::Show) show();
  if (action == TWindowAction::Hide) hide();
}
