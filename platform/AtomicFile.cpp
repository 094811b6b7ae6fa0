#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr size_t BufferSize = 64 * 1024;

std::atomic<bool> WriteFailed{false};

std::string Folder(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Beside the target, so that the rename stays within one file system; short, so that a target
// whose name is already at the length limit still gets one.
std::string TemporaryBase(const std::string& target) {
  return "." + target.substr(Folder(target).size()).substr(0, 32) + ".";
}

std::string TemporaryName(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  return Folder(target) + TemporaryBase(target) + std::to_string(::getpid()) + "." +
         std::to_string(counter++) + ".tmp";
}

// The process that made a temporary file of ours for target, from its name; 0 when the name is
// not one of ours.
pid_t OwnerOf(const std::string& name, const std::string& base) {
  if (name.size() <= base.size() + 4 || name.compare(0, base.size(), base) != 0 ||
      name.compare(name.size() - 4, 4, ".tmp") != 0)
    return 0;
  const std::string rest = name.substr(base.size(), name.size() - base.size() - 4);
  const size_t dot = rest.find('.');
  if (dot == 0 || dot == std::string::npos ||
      rest.find_first_not_of("0123456789.") != std::string::npos ||
      rest.find('.', dot + 1) != std::string::npos || dot + 1 == rest.size() || dot > 9)
    return 0;
  return static_cast<pid_t>(std::stol(rest.substr(0, dot)));
}

// A process killed while it wrote target (a print spooled through a run, a save cut short) leaves
// its temporary file behind; nothing else would ever remove it. A file whose process is alive, or
// may be (another user's), is left alone.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = Folder(target), base = TemporaryBase(target);
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir)) {
    const pid_t owner = OwnerOf(entry->d_name, base);
    if (owner <= 0 || owner == ::getpid()) continue;
    if (::kill(owner, 0) != 0 && errno == ESRCH) ::unlink((folder + entry->d_name).c_str());
  }
  ::closedir(dir);
}

void SyncFolder(const std::string& path) {
  // Makes the rename itself durable. Not every file system can sync a folder; the file is in
  // place either way, so a failure here is not the caller's.
  std::string folder = Folder(path);
  int handle = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return;
  ::fsync(handle);
  ::close(handle);
}

} // namespace

bool AnyFileWriteFailed() {
  return WriteFailed.load();
}

TAtomicFile::TAtomicFile(std::string fileName) : Name(std::move(fileName)) {
  Buffer.reserve(BufferSize);
  std::string target = Name;
  struct stat info {};
  if (::stat(Name.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) {
    // A device or a pipe (/dev/stdout, /dev/null, a named pipe) cannot be replaced, only written.
    Handle = ::open(Name.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (Handle < 0) Fail(errno);
    return;
  }
  // Through a symbolic link the file it names is replaced, not the link.
  if (char* resolved = ::realpath(Name.c_str(), nullptr); resolved != nullptr) {
    if (S_ISREG(info.st_mode)) target = resolved;
    std::free(resolved);
  }
  RemoveStaleTemporaries(target);
  for (int attempt = 0; Handle < 0; ++attempt) {
    TempName = TemporaryName(target);
    // 0666 before the umask, as any new file gets. Readable for ReadBack.
    Handle = ::open(TempName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (Handle < 0 && (errno != EEXIST || attempt > 100)) {
      int error = errno;
      TempName.clear();
      WriteFailed = true;
      throw EFileWrite("Cannot create file \"" + Name + "\". " + std::strerror(error),
                       std::strerror(error));
    }
  }
  TargetName = target;
  Replacing = S_ISREG(info.st_mode);
  // A file that is replaced keeps its permissions.
  if (Replacing) ::fchmod(Handle, info.st_mode & 07777);
}

TAtomicFile::~TAtomicFile() {
  Discard();
}

void TAtomicFile::Discard() {
  if (Handle >= 0) ::close(Handle);
  Handle = -1;
  if (!TempName.empty()) ::unlink(TempName.c_str());
  TempName.clear();
}

void TAtomicFile::Fail(int error) {
  Discard();
  WriteFailed = true;
  throw EFileWrite("Unable to write to " + Name + ": " + std::strerror(error),
                   std::strerror(error));
}

void TAtomicFile::Write(std::string_view text) {
  if (Handle < 0) Fail(EBADF);
  if (Buffer.size() + text.size() > BufferSize) Flush();
  if (text.size() >= BufferSize)
    Send(text); // a large piece goes out as it is, not through a copy
  else
    Buffer.append(text);
}

void TAtomicFile::Flush() {
  Send(Buffer);
  Buffer.clear();
}

void TAtomicFile::Send(std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::write(Handle, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : EIO);
    text.remove_prefix(static_cast<size_t>(n));
  }
}

void TAtomicFile::ReadBack(uint64_t offset, char* data, size_t size) {
  if (!CanReadBack()) Fail(EBADF);
  Flush();
  while (size > 0) {
    ssize_t n = ::pread(Handle, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Fail(n < 0 ? errno : EIO);
    data += n;
    size -= static_cast<size_t>(n);
    offset += static_cast<uint64_t>(n);
  }
}

void TAtomicFile::Truncate() {
  if (!CanReadBack()) Fail(EBADF);
  Buffer.clear();
  if (::ftruncate(Handle, 0) != 0 || ::lseek(Handle, 0, SEEK_SET) != 0) Fail(errno);
}

void TAtomicFile::Finish() {
  if (Finished) return;
  if (Handle < 0) Fail(EBADF);
  Flush();
  // The sync keeps a crash from leaving the target empty where the old contents stood, so it is
  // paid only when there are old contents: a new file is no worse off than any program's output
  // (a write error still shows in write or close). Devices and pipes cannot be synced (EINVAL);
  // for a file a failed sync is a failed write.
  if ((Replacing || TempName.empty()) && ::fsync(Handle) != 0 &&
      !(TempName.empty() && (errno == EINVAL || errno == EROFS)))
    Fail(errno);
  int handle = Handle;
  Handle = -1;
  if (::close(handle) != 0) Fail(errno);
  Finished = true;
}

void TAtomicFile::Commit() {
  Finish();
  if (TempName.empty()) return;
  if (::rename(TempName.c_str(), TargetName.c_str()) != 0) Fail(errno);
  TempName.clear();
  if (Replacing) SyncFolder(TargetName);
}
