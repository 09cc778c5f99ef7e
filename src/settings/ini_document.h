#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillon {

// An INI file held line by line, so that writing a value changes that value and keeps every other
// byte: other sections, comments, blank lines, key order and each line's own line ending.
// Section and key names match without regard to letter case; the first match wins.
class TIniDocument {
 public:
  explicit TIniDocument(std::string_view text = {});

  // The value text of a key, trimmed of surrounding blanks and of one pair of enclosing quotes;
  // nullopt when the section or the key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;

  // An existing key keeps its line and its spelling and only its value changes; a missing key is
  // added after the last key of its section; a missing section is added at the end.
  void Write(std::string_view section, std::string_view key, std::string_view value);

  std::string Text() const;

 private:
  struct Line {
    std::string Content;
    std::string Ending;  // "\r\n", "\n", or empty for a last line without one
  };

  // The line index of the section header, or nullopt.
  std::optional<size_t> FindSection(std::string_view section) const;
  // The end of the section whose header is at `header`: the next header or the end of the file.
  size_t SectionEnd(size_t header) const;
  std::optional<size_t> FindKey(size_t header, std::string_view key) const;
  void InsertLine(size_t at, std::string content);

  std::vector<Line> lines_;
  std::string newLine_;  // the ending new lines get: the file's first one, CR LF when it has none
};

}  // namespace quillon
