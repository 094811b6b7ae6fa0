#include "platform/UserFolders.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

bool FolderWritable(const std::string& folder) {
  // A file is replaced by renaming a new one over it: writing and searching the folder is what
  // that needs, whatever the file's own mode.
  return access(folder.empty() ? "." : folder.c_str(), W_OK | X_OK) == 0;
}

std::string UserConfigFolder(const std::string& program) {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  // The base directory rules tell a relative value to be ignored.
  if (config != nullptr && config[0] == '/') return std::string(config) + "/" + program + "/";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == '\0') return "";
  return std::string(home) + "/.config/" + program + "/";
}

void MakeFolders(const std::string& folder) {
  for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
    const std::string part = folder.substr(0, end);
    if (!part.empty() && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
      throw Exception("Cannot create folder " + folder + ": " + std::strerror(errno));
    if (end == std::string::npos) break;
  }
  struct stat info {};
  if (stat(folder.c_str(), &info) != 0)
    throw Exception("Cannot create folder " + folder + ": " + std::strerror(errno));
  if (!S_ISDIR(info.st_mode))
    throw Exception("Cannot create folder " + folder + ": " + std::strerror(ENOTDIR));
}
