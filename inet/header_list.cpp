#include "inet/header_list.h"

#include <string>
#include <strings.h>

namespace {

bool Append(curl_slist*& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list, line.c_str());
  if (!grown) {
    curl_slist_free_all(list);
    list = nullptr;
    return false;
  }
  list = grown;
  return true;
}

// The first line of block without its CR LF; block then starts after them.
// Only CR LF ends a line: a bare CR or LF is part of the line it stands in.
std::string_view NextLine(std::string_view& block) {
  const std::size_t end = block.find("\r\n");
  const std::string_view line = block.substr(0, end);
  block = end == std::string_view::npos ? std::string_view() : block.substr(end + 2);
  return line;
}

bool IsBlank(std::string_view text) { return text.find_first_not_of(" \t") == std::string_view::npos; }

bool IsCredential(std::string_view line) {
  std::string_view name = line.substr(0, line.find(':'));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  auto is = [name](std::string_view wanted) {
    return name.size() == wanted.size() && strncasecmp(name.data(), wanted.data(), wanted.size()) == 0;
  };
  return line.find(':') != std::string_view::npos && (is("Cookie") || is("Authorization"));
}

}  // namespace

curl_slist* HeaderList(std::string_view block) {
  curl_slist* list = nullptr;
  while (!block.empty()) {
    std::string_view line = NextLine(block);
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) continue;

    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || colon == 0) continue;
    // curl reads "Name:" as "remove Name" and sends "Name;" as "Name:".
    std::string entry = IsBlank(line.substr(colon + 1)) ? std::string(line.substr(0, colon)) + ";"
                                                        : std::string(line);
    if (!Append(list, entry)) return nullptr;
  }
  // Entries without a value are never sent; they only stop curl's own.
  for (const char* own : {"Accept:", "Expect:", "Content-Type:"}) {
    if (!Append(list, own)) return nullptr;
  }
  return list;
}

std::string WithoutCredentials(std::string_view block) {
  std::string kept;
  while (!block.empty()) {
    const std::size_t before = block.size();
    std::string_view line = NextLine(block);
    if (!IsCredential(line)) kept.append(line.data(), before - block.size());
  }
  return kept;
}
