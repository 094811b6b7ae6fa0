#pragma once
// Windows initialization files ("TAVRO.INI"), with the profile functions' rules:
// - section and key names are matched without regard to case; the first section of a name holds
//   new keys, but reads and deletions see every section of that name;
// - a key line is "key=value"; blanks and tabs around the key and the value are dropped, and a
//   value enclosed in a pair of single or double quotes loses them;
// - lines starting with ';' are comments; backslashes are ordinary characters;
// - CR LF and LF line ends are both read; a rewrite keeps the file's line end (CR LF for a new
//   file) and every line it did not change, in its order;
// - nothing is cached: every read looks at the file, every write rewrites it at once;
// - a missing file reads as empty and is created by the first write; one that is there but cannot
//   be read (a folder of that name, no permission) raises Exception("Unable to read <file>:
//   <reason>");
// - a rewrite goes to a temporary file that replaces the old one only when complete.
// Any thread; one object per file and thread.
#include <string>
#include <vector>

class TIniFile {
public:
  explicit TIniFile(std::string fileName) : Name(std::move(fileName)) {}

  const std::string& FileName() const { return Name; }

  // Missing key: the default. A key written "key=" reads as "".
  std::string ReadString(const std::string& section, const std::string& key,
                         const std::string& defaultValue) const;
  // Decimal with an optional sign, or hexadecimal after "0x" or "$"; anything else, or a value out
  // of range, gives the default.
  int ReadInteger(const std::string& section, const std::string& key, int defaultValue) const;
  // Read as an integer: any value but 0 is true.
  bool ReadBool(const std::string& section, const std::string& key, bool defaultValue) const;

  // Writes raise Exception("Unable to write to <file>: <reason>") when the file cannot be written;
  // the file is then as it was.
  void WriteString(const std::string& section, const std::string& key, const std::string& value);
  void WriteInteger(const std::string& section, const std::string& key, int value);
  // Written "1" or "0".
  void WriteBool(const std::string& section, const std::string& key, bool value);

  // A section exists when it holds at least one key, as the profile functions see it.
  bool SectionExists(const std::string& section) const;
  bool ValueExists(const std::string& section, const std::string& key) const;
  // The key names of a section, in file order, each name once.
  std::vector<std::string> ReadSection(const std::string& section) const;

  void DeleteKey(const std::string& section, const std::string& key);
  // Removes the section's header, keys and comments.
  void EraseSection(const std::string& section);

private:
  std::string Name;
};
