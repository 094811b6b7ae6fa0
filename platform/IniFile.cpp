#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/Exception.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <unordered_set>

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string Trim(const std::string& s) {
  size_t first = 0, last = s.size();
  while (first < last && IsBlank(s[first]))
    ++first;
  while (last > first && IsBlank(s[last - 1]))
    --last;
  return s.substr(first, last - first);
}

char Lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string Folded(std::string name) {
  for (char& c : name)
    c = Lower(c);
  return name;
}

bool SameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

enum class TLineKind { Other, Section, Key };

// One line of the file as it was read, with what the profile rules make of it.
struct TLine {
  std::string Text; // without its line end
  TLineKind Kind = TLineKind::Other;
  std::string Name;  // section name or key name, trimmed
  std::string Value; // key lines: the value as read

  explicit TLine(std::string text) : Text(std::move(text)) { Classify(); }

  void Classify() {
    std::string line = Trim(Text);
    if (line.empty() || line[0] == ';') return;
    if (line[0] == '[') {
      size_t close = line.find(']');
      Kind = TLineKind::Section;
      Name = Trim(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      return;
    }
    size_t equals = line.find('=');
    if (equals == std::string::npos) return;
    std::string key = Trim(line.substr(0, equals));
    if (key.empty()) return;
    Kind = TLineKind::Key;
    Name = key;
    Value = Trim(line.substr(equals + 1));
    if (Value.size() >= 2 && (Value.front() == '"' || Value.front() == '\'') &&
        Value.back() == Value.front())
      Value = Value.substr(1, Value.size() - 2);
  }
};

struct TIniText {
  std::vector<TLine> Lines;
  bool CrLf = true; // the file's line end; CR LF for a new file

  // Calls visit(index) for every key line of every section named `section`.
  template <class F> void ForEachKey(const std::string& section, F visit) const {
    bool inside = false;
    for (size_t i = 0; i < Lines.size(); ++i) {
      const TLine& line = Lines[i];
      if (line.Kind == TLineKind::Section)
        inside = SameName(line.Name, section);
      else if (inside && line.Kind == TLineKind::Key)
        visit(i);
    }
  }

  const TLine* FindKey(const std::string& section, const std::string& key) const {
    const TLine* found = nullptr;
    ForEachKey(section, [&](size_t i) {
      if (found == nullptr && SameName(Lines[i].Name, key)) found = &Lines[i];
    });
    return found;
  }
};

enum class TPurpose { Read, Rewrite };

// One pass over the file, line by line: a large file is neither read twice nor held twice.
TIniText Load(const std::string& fileName, TPurpose purpose) {
  TIniText ini;
  auto fail = [&](int error) {
    // A file that is there but cannot be read is not an empty one: a read would give defaults
    // the file does not hold, and a write would replace it by the few lines it changes.
    throw Exception((purpose == TPurpose::Rewrite ? "Unable to write to " : "Unable to read ") +
                    fileName + ": " + std::strerror(error));
  };
  std::FILE* file = std::fopen(fileName.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT || errno == ENOTDIR) return ini; // missing: empty
    fail(errno);
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, std::fclose);
  struct stat info {};
  if (::fstat(::fileno(file), &info) != 0) fail(errno);
  if (S_ISDIR(info.st_mode)) fail(EISDIR);
  struct TLineBuffer {
    char* Data = nullptr;
    size_t Capacity = 0;
    ~TLineBuffer() { std::free(Data); }
  } buffer;
  errno = 0;
  for (ssize_t length; (length = ::getline(&buffer.Data, &buffer.Capacity, file)) >= 0;) {
    size_t size = static_cast<size_t>(length);
    bool ended = size > 0 && buffer.Data[size - 1] == '\n';
    if (ended) --size;
    bool crLf = size > 0 && buffer.Data[size - 1] == '\r';
    if (crLf) --size;
    if (ini.Lines.empty() && ended) ini.CrLf = crLf;
    ini.Lines.emplace_back(std::string(buffer.Data, size));
  }
  if (std::ferror(file)) fail(errno != 0 ? errno : EIO);
  return ini;
}

void Save(const std::string& fileName, const TIniText& ini) {
  try {
    TAtomicFile file(fileName);
    for (const TLine& line : ini.Lines) {
      file.Write(line.Text);
      file.Write(ini.CrLf ? "\r\n" : "\n");
    }
    file.Commit();
  } catch (const EFileWrite& e) {
    throw Exception("Unable to write to " + fileName + ": " + e.Reason());
  }
}

bool ParseInteger(const std::string& text, int& result) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  if (i == text.size()) return false;
  long long value = 0;
  const long long limit = base == 16 ? 0xFFFFFFFFLL : -static_cast<long long>(INT_MIN);
  for (; i < text.size(); ++i) {
    char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return false;
    value = value * base + digit;
    if (value > limit) return false;
  }
  if (base == 16) value = static_cast<int32_t>(static_cast<uint32_t>(value)); // as 32-bit pattern
  if (negative) value = -value;
  if (value < INT_MIN || value > INT_MAX) return false;
  result = static_cast<int>(value);
  return true;
}

} // namespace

std::string TIniFile::ReadString(const std::string& section, const std::string& key,
                                 const std::string& defaultValue) const {
  TIniText ini = Load(Name, TPurpose::Read);
  const TLine* line = ini.FindKey(section, key);
  return line != nullptr ? line->Value : defaultValue;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key,
                          int defaultValue) const {
  int value = defaultValue;
  return ParseInteger(ReadString(section, key, ""), value) ? value : defaultValue;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key,
                        bool defaultValue) const {
  return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

void TIniFile::WriteString(const std::string& section, const std::string& key,
                           const std::string& value) {
  TIniText ini = Load(Name, TPurpose::Rewrite);
  if (const TLine* line = ini.FindKey(section, key); line != nullptr) {
    // Keep the spelling of the key already in the file.
    TLine& target = ini.Lines[static_cast<size_t>(line - ini.Lines.data())];
    target = TLine(target.Name + "=" + value);
  } else {
    auto header = std::find_if(ini.Lines.begin(), ini.Lines.end(), [&](const TLine& l) {
      return l.Kind == TLineKind::Section && SameName(l.Name, section);
    });
    if (header == ini.Lines.end()) {
      ini.Lines.emplace_back("[" + section + "]");
      ini.Lines.emplace_back(key + "=" + value);
    } else {
      // After the section's last key, so blank and comment lines that lead into the next
      // section stay with it.
      auto at = header + 1;
      for (auto i = header + 1; i != ini.Lines.end() && i->Kind != TLineKind::Section; ++i)
        if (i->Kind == TLineKind::Key) at = i + 1;
      ini.Lines.insert(at, TLine(key + "=" + value));
    }
  }
  Save(Name, ini);
}

void TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
  WriteString(section, key, std::to_string(value));
}

void TIniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
  WriteString(section, key, value ? "1" : "0");
}

bool TIniFile::SectionExists(const std::string& section) const {
  return !ReadSection(section).empty();
}

bool TIniFile::ValueExists(const std::string& section, const std::string& key) const {
  return Load(Name, TPurpose::Read).FindKey(section, key) != nullptr;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
  TIniText ini = Load(Name, TPurpose::Read);
  std::vector<std::string> keys;
  // The names seen, folded as SameName folds them: a section of many keys stays linear.
  std::unordered_set<std::string> seen;
  ini.ForEachKey(section, [&](size_t i) {
    const std::string& name = ini.Lines[i].Name;
    if (seen.insert(Folded(name)).second) keys.push_back(name);
  });
  return keys;
}

void TIniFile::DeleteKey(const std::string& section, const std::string& key) {
  TIniText ini = Load(Name, TPurpose::Rewrite);
  std::vector<size_t> doomed;
  ini.ForEachKey(section, [&](size_t i) {
    if (SameName(ini.Lines[i].Name, key)) doomed.push_back(i);
  });
  if (doomed.empty()) return; // nothing to change: leave the file (or its absence) alone
  for (auto i = doomed.rbegin(); i != doomed.rend(); ++i)
    ini.Lines.erase(ini.Lines.begin() + static_cast<std::ptrdiff_t>(*i));
  Save(Name, ini);
}

void TIniFile::EraseSection(const std::string& section) {
  TIniText ini = Load(Name, TPurpose::Rewrite);
  std::vector<TLine> kept;
  bool inside = false, changed = false;
  for (TLine& line : ini.Lines) {
    if (line.Kind == TLineKind::Section) inside = SameName(line.Name, section);
    if (inside)
      changed = true;
    else
      kept.push_back(std::move(line));
  }
  if (!changed) return;
  ini.Lines = std::move(kept);
  Save(Name, ini);
}
