#include "inet/header_list.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

namespace kavoro::net {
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

bool IsTokenByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte > 0x20 && byte < 0x7F && !std::strchr("()<>@,;:\\\"/[]?={}", c);
}

bool IsNamed(const Header& header, const char* name) {
  return header.name.size() == std::strlen(name) && strcasecmp(header.name.c_str(), name) == 0;
}

}  // namespace

bool IsSendableHeader(const Header& header) {
  return !header.name.empty() && std::all_of(header.name.begin(), header.name.end(), IsTokenByte) &&
         header.value.find_first_of(std::string_view("\r\n\0", 3)) == std::string::npos;
}

curl_slist* HeaderList(const std::vector<Header>& headers) {
  curl_slist* list = nullptr;
  for (const Header& header : headers) {
    // curl reads "Name:" as "remove Name" and sends "Name;" as "Name:".
    const bool blank = header.value.find_first_not_of(" \t") == std::string::npos;
    if (!Append(list, blank ? header.name + ";" : header.name + ": " + header.value)) return nullptr;
  }
  // Entries without a value are never sent; they only stop curl's own.
  for (const char* own : {"Accept:", "Expect:", "Content-Type:"}) {
    if (!Append(list, own)) return nullptr;
  }
  return list;
}

std::vector<Header> WithoutCredentials(const std::vector<Header>& headers) {
  std::vector<Header> kept;
  for (const Header& header : headers) {
    if (!IsNamed(header, "Cookie") && !IsNamed(header, "Authorization")) kept.push_back(header);
  }
  return kept;
}

}  // namespace kavoro::net
