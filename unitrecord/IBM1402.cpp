#include "unitrecord/IBM1402.h"

#include "gui/Fonts.h"
#include "gui/Guarded.h"
#include "gui/OpenDialog.h"
#include "gui/WindowRegistry.h"
#include "machine/ConsoleLogic.h"
#include "machine/Machine.h"
#include "unitrecord/URecDisp.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {
QPushButton* Button(QWidget* parent, const char* caption, const char* hint) {
  auto* button = new QPushButton(QString::fromLatin1(caption), parent);
  button->setToolTip(QString::fromLatin1(hint));
  return button;
}
} // namespace

TReaderForm::TReaderForm(TMachine& machine, QWidget* parent)
    : QWidget(parent, Qt::Window), OpenDialog(RunOpenDialog), Machine(machine),
      Reader(machine.Reader()) {
  CreateControls();
  FormCreate();
}

TReaderForm::~TReaderForm() = default;

void TReaderForm::CreateControls() {
  Hopper = new TUnitRecordDisplay(this);
  Hopper->setObjectName(QStringLiteral("Hopper"));
  Hopper->SetURMode(URMRDR);

  Panel1 = new QWidget(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  PBOpen = Button(Panel1, "&Open", "Select a card file to be loaded");
  PBDeck = Button(Panel1, "&Deck", "Reload the current card file to the reader input hopper");
  PBLoad = Button(Panel1, "&Load", "Read next card into core storage");
  Label1 = new QLabel(QStringLiteral("Cards:"), Panel1);
  LACardCount = new QLabel(QStringLiteral("0"), Panel1);
  QFont bold = LACardCount->font();
  bold.setBold(true);
  LACardCount->setFont(bold);
  LACardCount->setToolTip(QStringLiteral("Number of cards in selected hopper/stacker"));
  LACardCount->setMinimumWidth(QFontMetrics(bold).horizontalAdvance(QStringLiteral("000000")));

  struct TRadio {
    QRadioButton*& Button;
    const char* Caption;
    TDeckId Tag;
    const char* Hint;
  };
  const TRadio radios[] = {
      {RBRdr, "Reader", DeckHopper, "Select reader input hopper"},
      {RBStkrNR, "Read N", DeckReadN, "Select normal reader output hopper"},
      {RBStkrR1, "Read 1", DeckRead1, "Select alternate reader output hopper"},
      {RBStkr82, "8/2", Deck82, "Select alternate combined reader/punch output hopper"},
      {RBStkrP4, "Punch 4", DeckPunch4, "Select alternate punch output hopper"},
      {RBStkrNP, "Punch N", DeckPunchN, "Select normal punch output hopper"},
  };
  for (const TRadio& r : radios) {
    r.Button = new QRadioButton(QString::fromLatin1(r.Caption), Panel1);
    r.Button->setToolTip(QString::fromLatin1(r.Hint));
    r.Button->setProperty("tag", static_cast<int>(r.Tag));
    const int tag = static_cast<int>(r.Tag);
    connect(r.Button, &QRadioButton::clicked, this,
            [this, tag] { Guarded([this, tag] { RBClick(tag); }); });
  }
  RBRdr->setChecked(true);

  CBSize = new QCheckBox(QStringLiteral("Large"), Panel1);
  CBSize->setToolTip(QStringLiteral("Set display font size"));

  // Narrow enough to fit under a display of 80 small columns: the buttons and the count on the
  // left, the six decks in two columns on the right.
  auto* grid = new QGridLayout(Panel1);
  grid->setContentsMargins(4, 4, 4, 4);
  grid->setHorizontalSpacing(4);
  grid->setVerticalSpacing(2);
  grid->addWidget(PBOpen, 0, 0);
  grid->addWidget(PBDeck, 0, 1);
  grid->addWidget(PBLoad, 0, 2);
  auto* count = new QHBoxLayout;
  count->addWidget(Label1);
  count->addWidget(LACardCount);
  grid->addLayout(count, 1, 0, 1, 2);
  grid->addWidget(CBSize, 2, 0, 1, 2);
  grid->addWidget(RBRdr, 0, 4);
  grid->addWidget(RBStkrNR, 0, 5);
  grid->addWidget(RBStkrR1, 1, 4);
  grid->addWidget(RBStkr82, 1, 5);
  grid->addWidget(RBStkrP4, 2, 4);
  grid->addWidget(RBStkrNP, 2, 5);
  grid->setColumnMinimumWidth(3, 8);
  grid->setColumnStretch(6, 1);
  for (QPushButton* b : {PBOpen, PBDeck, PBLoad})
    b->setMaximumWidth(QFontMetrics(b->font()).horizontalAdvance(QStringLiteral("Deck")) + 24);

  connect(PBOpen, &QPushButton::clicked, this, [this] { Guarded([this] { PBOpenClick(); }); });
  connect(PBDeck, &QPushButton::clicked, this, [this] { Guarded([this] { PBDeckClick(); }); });
  connect(PBLoad, &QPushButton::clicked, this, [this] { Guarded([this] { PBLoadClick(); }); });
  connect(CBSize, &QCheckBox::clicked, this, [this] { Guarded([this] { CBSizeClick(); }); });

  resize(Hopper->width(), 300);
}

void TReaderForm::FormCreate() {
  setWindowTitle(QStringLiteral("IBM Emulation - 1402 Card Reader/Punch"));
  Hopper->SetRecords(&Reader.Deck(DeckHopper), &Reader.Lock());
  Hopper->Loaded(this);
  RegisterWindow(TWindowId::Reader, this);
  FormResize();
  ReaderNotice = std::make_unique<TNoticeConnection>(Reader.Changed, this, [this] {
    ShowDeck();
    RefreshWindow();
  });
  RefreshWindow();
}

LRESULT TReaderForm::HandleMessage(UINT msg, WPARAM, LPARAM) {
  if (msg == WM_DISPLAYWIDTH) resize(Hopper->width(), height());
  return 0;
}

void TReaderForm::RefreshWindow() {
  Hopper->RefreshRecords();
  size_t cards;
  bool deck, load;
  {
    std::lock_guard guard(Reader.Lock());
    cards = Reader.ShownCards().size();
    deck = Reader.DeckEnabled();
    load = Reader.LoadEnabled();
  }
  LACardCount->setText(QString::number(cards));
  PBDeck->setEnabled(deck);
  PBLoad->setEnabled(load && !Machine.Busy());
}

void TReaderForm::PBOpenClick() {
  QString file = OpenDialog(
      this, QStringLiteral("Card files (*.CRD *.CDR *.cd)|*.CRD;*.CDR;*.cd|All files (*.*)|*.*"),
      QStringLiteral("CRD"), QString::fromStdString(Reader.LastDirectory()));
  RefreshAfter([&] {
    if (file.isEmpty()) return;
    std::lock_guard guard(Reader.Lock());
    Reader.OpenCardFile(file.toStdString());
  });
}

void TReaderForm::PBDeckClick() {
  RefreshAfter([this] {
    std::lock_guard guard(Reader.Lock());
    Reader.ReloadDeck();
  });
}

void TReaderForm::PBLoadClick() {
  // Refused while the processor is busy: the Load key stores into storage.
  Machine.LoadKey();
  ShowDeck();
  RefreshWindow();
  // On the window thread a send is a direct call: the status is up to date when it returns.
  SendMessage(ConsoleWindow.load(), WM_CONSOLECOMMAND, CmdUpdateStatus, 0);
}

void TReaderForm::RBClick(int tag) {
  {
    std::lock_guard guard(Reader.Lock());
    Reader.ShowDeck(static_cast<TDeckId>(tag));
  }
  ShowDeck();
  RefreshWindow();
}

void TReaderForm::CBSizeClick() {
  QFont font = Hopper->font();
  font.setPointSize(CBSize->isChecked() ? 8 : 6);
  Hopper->setFont(font);
}

void TReaderForm::RefreshAfter(const std::function<void()>& action) {
  try {
    action();
  } catch (...) {
    RefreshWindow();
    throw;
  }
  RefreshWindow();
}

void TReaderForm::ShowDeck() {
  TDeckId shown;
  {
    std::lock_guard guard(Reader.Lock());
    shown = Reader.ShownDeck();
  }
  Hopper->SetRecords(&Reader.Deck(shown), &Reader.Lock());
  QRadioButton* button = DeckButton(shown);
  if (!button->isChecked()) button->setChecked(true);
}

QRadioButton* TReaderForm::DeckButton(TDeckId id) const {
  switch (id) {
  case DeckReadN: return RBStkrNR;
  case DeckPunchN: return RBStkrNP;
  case DeckRead1: return RBStkrR1;
  case DeckPunch4: return RBStkrP4;
  case Deck82: return RBStkr82;
  case DeckHopper: break;
  }
  return RBRdr;
}

void TReaderForm::resizeEvent(QResizeEvent*) {
  FormResize();
}

void TReaderForm::FormResize() {
  const int panelHeight = Panel1->sizeHint().height();
  Panel1->setGeometry(0, height() - panelHeight, width(), panelHeight);
  Hopper->setGeometry(0, 0, width(), std::max(0, height() - panelHeight));
  Hopper->Relayout(false);
}
