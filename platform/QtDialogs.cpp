#include "platform/QtDialogs.h"

#include "platform/Messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QStringDecoder>

#include <atomic>
#include <cstdio>
#include <exception>

namespace {

// Private to the box window below; no other window receives it.
const UINT WM_MESSAGEBOX = 0x8200;

// Lives on the sender's stack for the duration of the send.
struct TBoxRequest {
  const TMessageBoxPresenter& Show;
  const std::string& Text;
  const std::string& Caption;
  TMsgDlgType Type;
  unsigned Buttons;
  unsigned DefaultButton;
  unsigned Answer = 0;
};

// The window thread's end of box requests. HandleMessage answers 1 when the box was shown.
class TBoxWindow : public TMessageTarget {
public:
  LRESULT HandleMessage(UINT msg, WPARAM, LPARAM lParam) override {
    if (msg != WM_MESSAGEBOX) return 0;
    auto* request = reinterpret_cast<TBoxRequest*>(lParam);
    // Not through the error box: a failing box would come straight back here.
    try {
      request->Answer = request->Show(request->Text, request->Caption, request->Type,
                                      request->Buttons, request->DefaultButton);
      return 1;
    } catch (const std::exception& e) {
      std::fprintf(stderr, "Message box failed: %s\n", e.what());
    } catch (...) {
      std::fprintf(stderr, "Message box failed\n");
    }
    return 0;
  }
};

// Written on the window thread (created on first use, deleted as the application object goes);
// read by any thread. A send to it after it is gone returns 0 at once.
std::atomic<TBoxWindow*> BoxWindow{nullptr};

void DestroyBoxWindow() {
  delete BoxWindow.exchange(nullptr);
}

void PrintOnStderr(const std::string& text, const std::string& caption) {
  std::string lines = text;
  for (char& c : lines)
    if (c == '\r') c = '\n';
  std::fprintf(stderr, "%s%s\n", caption.empty() ? "" : (caption + ": ").c_str(), lines.c_str());
  std::fflush(stderr);
}

struct TButtonPair {
  unsigned Ours;
  QMessageBox::StandardButton Qt;
};
const TButtonPair Buttons[] = {{mbOK, QMessageBox::Ok},        {mbCancel, QMessageBox::Cancel},
                               {mbYes, QMessageBox::Yes},      {mbNo, QMessageBox::No},
                               {mbAbort, QMessageBox::Abort},  {mbRetry, QMessageBox::Retry},
                               {mbIgnore, QMessageBox::Ignore}};

// Window thread only.
unsigned ShowQtMessageBox(const std::string& text, const std::string& caption, TMsgDlgType type,
                          unsigned buttons, unsigned defaultButton) {
  QMessageBox box(QApplication::activeWindow());
  switch (type) {
  case mtInformation: box.setIcon(QMessageBox::Information); break;
  case mtWarning: box.setIcon(QMessageBox::Warning); break;
  case mtError: box.setIcon(QMessageBox::Critical); break;
  case mtConfirmation: box.setIcon(QMessageBox::Question); break;
  }
  static const char* const TypeCaptions[] = {"Information", "Warning", "Error", "Confirm"};
  box.setWindowTitle(caption.empty() ? QString::fromLatin1(TypeCaptions[type])
                                     : MessageBoxText(caption));
  box.setTextFormat(Qt::PlainText);
  box.setText(MessageBoxText(text));
  QMessageBox::StandardButtons shown;
  for (const TButtonPair& b : Buttons)
    if ((buttons & b.Ours) != 0) shown |= b.Qt;
  if (shown == QMessageBox::NoButton) shown = QMessageBox::Ok;
  box.setStandardButtons(shown);
  for (const TButtonPair& b : Buttons)
    if (defaultButton == b.Ours && (shown & b.Qt) != 0) box.setDefaultButton(b.Qt);
  int answer = box.exec();
  for (const TButtonPair& b : Buttons)
    if (answer == b.Qt) return b.Ours;
  return defaultButton;
}

} // namespace

QString MessageBoxText(const std::string& text) {
  std::string lines;
  lines.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lines += text[i];
      continue;
    }
    lines += '\n';
    if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
  }
  QByteArrayView bytes(lines.data(), static_cast<qsizetype>(lines.size()));
  QStringDecoder utf8(QStringDecoder::Utf8);
  QString decoded = utf8(bytes);
  return utf8.hasError() ? QString::fromLatin1(bytes) : decoded;
}

TMessageBoxPresenter OnWindowThread(TMessageBoxPresenter show) {
  if (BoxWindow.load() == nullptr) {
    auto* window = new TBoxWindow;
    // Its receiver belongs to the creating thread; boxes belong to the application's.
    window->Receiver()->moveToThread(QCoreApplication::instance()->thread());
    BoxWindow = window;
    qAddPostRoutine(DestroyBoxWindow);
  }
  return [show = std::move(show)](const std::string& text, const std::string& caption,
                                  TMsgDlgType type, unsigned buttons,
                                  unsigned defaultButton) -> unsigned {
    TBoxRequest request{show, text, caption, type, buttons, defaultButton};
    if (SendMessage(BoxWindow.load(), WM_MESSAGEBOX, 0, reinterpret_cast<LPARAM>(&request)) != 0)
      return request.Answer;
    PrintOnStderr(text, caption);
    return defaultButton;
  };
}

void InstallQtMessageBoxes() {
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return;
  SetMessageBoxPresenter(OnWindowThread(ShowQtMessageBox));
}
