#pragma once
// Message boxes and the standard error box. Machine logic calls these; the windowed program
// installs a presenter that shows Qt dialogs on the window thread. Without a presenter (batch mode,
// tests) the text goes to stderr and the box is dismissed at once with its default answer.
#include <functional>
#include <string>

enum TMsgDlgType { mtInformation, mtWarning, mtError, mtConfirmation };
// Buttons, as a set of bits; the answer is one of them.
enum TMsgDlgButton : unsigned {
  mbOK = 1,
  mbCancel = 2,
  mbYes = 4,
  mbNo = 8,
  mbAbort = 16,
  mbRetry = 32,
  mbIgnore = 64
};

// Window thread, or any thread when no presenter is installed. Returns the button chosen.
using TMessageBoxPresenter =
    std::function<unsigned(const std::string& text, const std::string& caption, TMsgDlgType type,
                           unsigned buttons, unsigned defaultButton)>;

void SetMessageBoxPresenter(TMessageBoxPresenter presenter);

// A message's lines, CR-separated as message boxes take them, as a terminal shows them: a bare CR
// there would print each line over the one before.
std::string TerminalLines(std::string text);

// Shows a message box; lines of text are separated by a single CR. Returns the button chosen.
unsigned MessageDlg(const std::string& text, TMsgDlgType type, unsigned buttons,
                    unsigned defaultButton = 0, const std::string& caption = "");

// The toolkit's standard error box for an exception no handler caught.
void ShowErrorBox(const std::string& text);

// Batch mode: no window is shown and boxes print to stderr.
void SetBatchMode(bool on);
bool BatchMode();
