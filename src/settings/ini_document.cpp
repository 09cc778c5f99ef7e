/*
 * Parses INI text into lines, each with its content and its own ending, so Text reassembles the
 * input byte for byte until Write edits it. Lookups scan the lines: FindSection takes the first
 * matching header, SectionEnd stops at the next header, and FindKey searches between them for a
 * key line. Read and Write both go through these. InsertLine keeps every line except an untouched
 * final one terminated.
 */
#include "settings/ini_document.h"

#include <algorithm>

namespace quillon {

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

char Lower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Only ASCII letters fold, so 'Crop' matches 'CROP', while other bytes must match exactly and
// different lengths never match.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return Lower(x) == Lower(y); });
}

// The name inside "[...]", or nullopt when the line is not a section header.
std::optional<std::string_view> SectionName(std::string_view content) {
  // The mark is dropped only for this test, so a marked first line still parses as a header while
  // Text keeps the mark.
  if (content.starts_with(kUtf8Bom)) content.remove_prefix(kUtf8Bom.size());
  content = Trim(content);
  if (!content.starts_with('[')) return std::nullopt;
  // Text after ']' is ignored, so "[Output] ; note" names Output, and a line with '[' but no ']'
  // is not a header.
  const size_t close = content.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return Trim(content.substr(1, close - 1));
}

bool IsComment(std::string_view content) {
  content = Trim(content);
  return content.starts_with(';') || content.starts_with('#');
}

// The position of the '=' of a key line, or npos for any other line.
size_t EqualsSign(std::string_view content) {
  // Comments and headers are excluded first, so neither "; a=b" nor "[x=y]" is taken as a key.
  if (IsComment(content) || SectionName(content)) return std::string_view::npos;
  return content.find('=');
}

}  // namespace

TIniDocument::TIniDocument(std::string_view text) {
  while (!text.empty()) {
    const size_t newline = text.find('\n');
    // A final fragment without a newline keeps an empty ending, which Text reproduces; a trailing
    // newline adds no empty line because the loop stops on empty text.
    if (newline == std::string_view::npos) {
      lines_.push_back({std::string(text), ""});
      break;
    }
    // Only a CR right before the LF belongs to the ending: "a\r\n" stores content "a" and ending
    // "\r\n".
    const bool crlf = newline > 0 && text[newline - 1] == '\r';
    const size_t contentEnd = crlf ? newline - 1 : newline;
    lines_.push_back({std::string(text.substr(0, contentEnd)), crlf ? "\r\n" : "\n"});
    if (newLine_.empty()) newLine_ = lines_.back().Ending;
    text.remove_prefix(newline + 1);
  }
  if (newLine_.empty()) newLine_ = "\r\n";
}

std::optional<size_t> TIniDocument::FindSection(std::string_view section) const {
  for (size_t i = 0; i < lines_.size(); ++i) {
    const auto name = SectionName(lines_[i].Content);
    if (name && SameName(*name, section)) return i;
  }
  return std::nullopt;
}

size_t TIniDocument::SectionEnd(size_t header) const {
  size_t i = header + 1;
  while (i < lines_.size() && !SectionName(lines_[i].Content)) ++i;
  return i;
}

std::optional<size_t> TIniDocument::FindKey(size_t header, std::string_view key) const {
  const size_t end = SectionEnd(header);
  for (size_t i = header + 1; i < end; ++i) {
    const std::string_view content = lines_[i].Content;
    const size_t equals = EqualsSign(content);
    // The key is the trimmed text before the first '=', so " Fps = 10" matches Fps.
    if (equals != std::string_view::npos && SameName(Trim(content.substr(0, equals)), key))
      return i;
  }
  return std::nullopt;
}

std::optional<std::string> TIniDocument::Read(std::string_view section,
                                              std::string_view key) const {
  const auto header = FindSection(section);
  if (!header) return std::nullopt;
  const auto line = FindKey(*header, key);
  if (!line) return std::nullopt;
  const std::string_view content = lines_[*line].Content;
  // Everything after the first '=' is the value, so "Name=a=b" reads "a=b".
  std::string_view value = Trim(content.substr(EqualsSign(content) + 1));
  // Quotes are stripped only when both ends match: 'x' gives x, while "x' stays as written.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front())
    value = value.substr(1, value.size() - 2);
  return std::string(value);
}

void TIniDocument::InsertLine(size_t at, std::string content) {
  // A line without an ending gets one before anything follows it.
  if (at > 0 && lines_[at - 1].Ending.empty()) lines_[at - 1].Ending = newLine_;
  lines_.insert(lines_.begin() + ptrdiff_t(at), Line{std::move(content), newLine_});
}

void TIniDocument::Write(std::string_view section, std::string_view key, std::string_view value) {
  const auto header = FindSection(section);
  if (!header) {
    // For example, Write("S", "k", "1") on empty text gives "[S]\r\nk=1\r\n".
    InsertLine(lines_.size(), "[" + std::string(section) + "]");
    InsertLine(lines_.size(), std::string(key) + "=" + std::string(value));
    return;
  }
  if (const auto line = FindKey(*header, key)) {
    // Blanks after the equals sign stay, as the user spaced the line.
    std::string& content = lines_[*line].Content;
    // Everything from the first non-blank after '=' to the end of the line is replaced, so "Crop =
    // 0" becomes "Crop = 1".
    size_t start = EqualsSign(content) + 1;
    while (start < content.size() && IsBlank(content[start])) ++start;
    content.replace(start, std::string::npos, value);
    return;
  }
  // After the section's last key, so blank lines and comments that lead into the next section
  // stay with it.
  size_t at = *header + 1;
  const size_t end = SectionEnd(*header);
  for (size_t i = *header + 1; i < end; ++i)
    if (EqualsSign(lines_[i].Content) != std::string_view::npos) at = i + 1;
  InsertLine(at, std::string(key) + "=" + std::string(value));
}

std::string TIniDocument::Text() const {
  std::string text;
  for (const Line& line : lines_) text += line.Content + line.Ending;
  return text;
}

}  // namespace quillon
