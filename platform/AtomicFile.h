#pragma once
// Replacing a file so that it is never left half written: the text goes to a temporary file in
// the target's folder, is synced to the disk and then renamed over the target. Until the rename
// the old file is untouched; after it the new one is complete. A reader never sees a mixture,
// and a full disk, a crash or a failing write leaves the old contents in place. Where there are
// no old contents to keep, the sync is left out: a crash can then only lose the new file, as it
// can any program's output, and a write error still shows in the write or the close.
//
// The caller streams its text through Write; only a small buffer is held, never the whole file.
// What was written can be read back and thrown away again before the commit (a print spooled
// through the run). A temporary file left by a process that was killed is removed when the next
// one for the same target is created. Any thread; one object per file being written.
#include "platform/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>

// A failure to write or replace a file. The message names the file and the system's reason;
// Reason() is that reason alone, for callers that word the message their own way.
class EFileWrite : public Exception {
public:
  EFileWrite(const std::string& message, std::string reason)
      : Exception(message), ReasonText(std::move(reason)) {}
  const std::string& Reason() const { return ReasonText; }

private:
  std::string ReasonText;
};

// Whether a write or replacement of a file has failed in this process. A batch run ends with its
// not-saved status then, also where the failure was only told in a message box (a script's
// SAVE PRINT, a tape unloaded during the run). Any thread.
bool AnyFileWriteFailed();

class TAtomicFile {
public:
  // Creates the temporary file. Throws EFileWrite "Cannot create file "<name>". <reason>" when
  // the folder does not let it be created.
  explicit TAtomicFile(std::string fileName);
  // Removes the temporary file unless Commit has replaced the target with it.
  ~TAtomicFile();
  TAtomicFile(const TAtomicFile&) = delete;
  TAtomicFile& operator=(const TAtomicFile&) = delete;

  // Throws EFileWrite "Unable to write to <name>: <reason>" (the temporary file is removed then).
  void Write(std::string_view text);
  // Writes what is buffered and syncs: all that a full disk can fail. Only the rename is left,
  // so several files can all be written before any is replaced. Throws EFileWrite as Write does.
  void Finish();
  // Finishes, and renames the temporary file over the target. Throws EFileWrite as Write does;
  // the target is then as it was before.
  void Commit();

  // Whether ReadBack and Truncate work: not for a device or a pipe, which is written straight.
  bool CanReadBack() const { return !TempName.empty() && Handle >= 0; }
  // Copies size bytes written so far, from offset on, to data. Throws EFileWrite as Write does,
  // and for a read past what was written.
  void ReadBack(uint64_t offset, char* data, size_t size);
  // Throws away everything written so far.
  void Truncate();

  const std::string& FileName() const { return Name; }

private:
  void Flush();
  void Send(std::string_view text);
  [[noreturn]] void Fail(int error);
  void Discard();

  std::string Name;
  std::string TargetName; // Name, or the file a symbolic link of that name points at
  std::string TempName;   // empty when writing straight to a device or a pipe
  bool Replacing = false; // a regular file of that name was there before
  bool Finished = false;
  int Handle = -1;
  std::string Buffer;
};
