#include "unitrecord/TextFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void SaveLines(const std::string& fileName, const std::vector<std::string>& lines) {
  std::string data;
  for (const std::string& line : lines)
    data += line + "\r\n";
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr)
    throw Exception("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (std::fclose(file) != 0) written = false;
  if (!written) throw Exception("Unable to write to " + fileName);
}
