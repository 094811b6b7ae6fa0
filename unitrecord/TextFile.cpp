#include "unitrecord/TextFile.h"

#include "platform/Exception.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

void SaveLines(const std::string& fileName, const TRecordList& lines) {
  size_t size = 0;
  for (std::string_view line : lines)
    size += line.size() + 2;
  std::string data;
  data.reserve(size);
  for (std::string_view line : lines)
    data.append(line).append("\r\n");
  std::FILE* file = std::fopen(fileName.c_str(), "wb");
  if (file == nullptr)
    throw Exception("Cannot create file \"" + fileName + "\". " + std::strerror(errno));
  bool written = std::fwrite(data.data(), 1, data.size(), file) == data.size();
  if (std::fclose(file) != 0) written = false;
  if (!written) throw Exception("Unable to write to " + fileName);
}
