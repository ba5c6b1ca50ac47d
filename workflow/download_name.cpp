/*
 * Chooses the file name under which a download is saved. The name comes from the
 * Content-Disposition header, where filename* outranks filename, or else from the last path
 * segment of the final URL. Its bytes are made UTF-8: kept when valid, otherwise read as GBK,
 * otherwise each bad byte becomes "_". SafeName then removes what a file system could refuse or
 * misread and fits the result to kMaxDownloadNameBytes, and DownloadName adds " (n)" numbers until
 * the caller's exists says a name is free.
 */
#include "workflow/download_name.h"

#include <algorithm>
#include <string>
#include <vector>

#include "inet/ascii_case.h"
#include "runtime/text/utf8.h"

namespace kavoro {
namespace {

bool IsTokenChar(char c) {
  // Controls, space, DEL and every byte of 0x80 or above are never token characters, nor are the
  // separators listed below.
  if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
    return false;
  }
  return std::string_view("()<>@,;:\\\"/[]?={}").find(c) == std::string_view::npos;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The length of the UTF-8 character at s[i], 0 when none starts there.
std::size_t Utf8Length(std::string_view s, std::size_t i) {
  const auto b = static_cast<unsigned char>(s[i]);
  // Lead bytes 0xC0, 0xC1 and 0xF5 upward give 0, because they can only begin overlong or
  // out-of-range forms.
  std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0 || i + n > s.size()) {
    return 0;
  }
  for (std::size_t k = 1; k < n; ++k) {
    if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
      return 0;
    }
  }
  // b1 is the second byte. For a one-byte character it is 0, and none of the checks below can
  // match it.
  const auto b1 = static_cast<unsigned char>(n > 1 ? s[i + 1] : 0);
  // Overlong forms, surrogates and code points past U+10FFFF.
  if ((b == 0xE0 && b1 < 0xA0) || (b == 0xED && b1 >= 0xA0) || (b == 0xF0 && b1 < 0x90) || (b == 0xF4 && b1 >= 0x90)) {
    return 0;
  }
  return n;
}

bool IsUtf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    const std::size_t n = Utf8Length(s, i);
    if (n == 0) {
      return false;
    }
    i += n;
  }
  return true;
}

std::string Latin1ToUtf8(std::string_view s) {
  std::string out;
  for (char c : s) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x80) {
      out += c;
    } else {
      // A byte of 0x80 or above becomes two bytes: 0xE9 gives 0xC0|3 = 0xC3 and then 0x80|0x29 =
      // 0xA9.
      out += static_cast<char>(0xC0 | (b >> 6));
      out += static_cast<char>(0x80 | (b & 0x3F));
    }
  }
  return out;
}

// Bytes that are not UTF-8 read as GBK; bytes neither can read become "_".
std::string AsUtf8(std::string_view bytes) {
  if (IsUtf8(bytes)) {
    return std::string(bytes);
  }
  if (auto converted = ExactUtf8FromGbk(bytes)) {
    return *converted;
  }
  // Only reached when the GBK reading fails too. Valid UTF-8 runs are kept, and each byte that
  // starts no character becomes one "_".
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t n = Utf8Length(bytes, i);
    if (n == 0) {
      out += '_';
      ++i;
    } else {
      out.append(bytes.substr(i, n));
      i += n;
    }
  }
  return out;
}

std::optional<std::string> PercentDecode(std::string_view s, bool strict) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // A "%" needs two hex digits after it to decode. In "a%2" it does not, so strict mode rejects
    // the value and non-strict mode keeps "%2" as it stands.
    if (s[i] == '%' && i + 2 < s.size() && HexValue(s[i + 1]) >= 0 && HexValue(s[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(s[i + 1]) * 16 + HexValue(s[i + 2]));
      i += 2;
    } else if (strict && (s[i] == '%' || !IsTokenChar(s[i]))) {
      return std::nullopt;
    } else {
      out += s[i];
    }
  }
  return out;
}

// charset'language'pct-encoded, as `filename*` carries it.
std::optional<std::string> ExtendedValue(std::string_view value) {
  const std::size_t first = value.find('\'');
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t second = value.find('\'', first + 1);
  if (second == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string_view charset = value.substr(0, first);
  // "UTF-8''na%C3%AFve.txt" gives the charset "UTF-8", an ignored language part and the decoded
  // bytes, which are then checked as UTF-8.
  auto decoded = PercentDecode(value.substr(second + 1), true);
  if (!decoded) {
    return std::nullopt;
  }
  if (net::EqualsNoCase(charset, "UTF-8")) {
    return IsUtf8(*decoded) ? decoded : std::nullopt;
  }
  if (net::EqualsNoCase(charset, "ISO-8859-1")) {
    return Latin1ToUtf8(*decoded);
  }
  // Any charset other than UTF-8 or ISO-8859-1 gives nothing, and the plain filename is used
  // instead.
  return std::nullopt;
}

void SkipBlanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) {
    ++i;
  }
}

std::size_t TokenEnd(std::string_view s, std::size_t i) {
  while (i < s.size() && IsTokenChar(s[i])) {
    ++i;
  }
  return i;
}

}  // namespace

std::optional<std::string> NameFromContentDisposition(std::string_view value) {
  std::size_t i = 0;
  SkipBlanks(value, i);
  // The disposition type comes first, such as "attachment"; an empty or non-token start rejects
  // the whole header.
  std::size_t end = TokenEnd(value, i);
  if (end == i) {
    return std::nullopt;
  }
  i = end;
  std::optional<std::string> plain;
  std::optional<std::string> extended;
  for (;;) {
    SkipBlanks(value, i);
    if (i == value.size()) {
      break;
    }
    if (value[i] != ';') {
      // Any malformed parameter rejects the whole header, not just that parameter, and the name
      // then comes from the URL.
      return std::nullopt;
    }
    ++i;
    SkipBlanks(value, i);
    if (i == value.size()) {
      break;  // a trailing ";" is common enough to forgive
    }
    end = TokenEnd(value, i);
    if (end == i) {
      return std::nullopt;
    }
    const std::string_view name = value.substr(i, end - i);
    i = end;
    SkipBlanks(value, i);
    if (i == value.size() || value[i] != '=') {
      return std::nullopt;
    }
    ++i;
    SkipBlanks(value, i);
    std::string parameter;
    if (i < value.size() && value[i] == '"') {
      ++i;
      bool closed = false;
      while (i < value.size()) {
        // Only before a quote or a backslash: a GBK character's second byte
        // may be a backslash of its own.
        if (value[i] == '\\' && i + 1 < value.size() && (value[i + 1] == '"' || value[i + 1] == '\\')) {
          parameter += value[i + 1];
          i += 2;
        } else if (value[i] == '"') {
          ++i;
          closed = true;
          break;
        } else {
          parameter += value[i++];
        }
      }
      if (!closed) {
        return std::nullopt;
      }
    } else {
      // A token, but the bytes of a raw GBK or UTF-8 name are let through.
      const std::size_t start = i;
      // An unquoted value runs to a ";", a blank or a quote. Bytes of 0x80 and above pass, but an
      // ASCII byte that is not a token character, such as "=", rejects the header.
      while (i < value.size() && value[i] != ';' && value[i] != ' ' && value[i] != '\t' && value[i] != '"') {
        if (static_cast<unsigned char>(value[i]) < 0x80 && !IsTokenChar(value[i]) && value[i] != '\'' &&
            value[i] != '%') {
          return std::nullopt;
        }
        ++i;
      }
      if (i == start) {
        return std::nullopt;
      }
      parameter = std::string(value.substr(start, i - start));
    }
    // A parameter repeated later overwrites the earlier one, including a later invalid filename*
    // erasing a valid one.
    if (net::EqualsNoCase(name, "filename*")) {
      extended = ExtendedValue(parameter);
    } else if (net::EqualsNoCase(name, "filename")) {
      plain = AsUtf8(parameter);
    }
  }
  // An empty extended name falls back to filename, and an empty plain one to nothing.
  if (extended && !extended->empty()) {
    return extended;
  }
  if (plain && !plain->empty()) {
    return plain;
  }
  return std::nullopt;
}

std::string NameFromUrl(std::string_view url) {
  std::string_view rest = url;
  if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
    // Without "://" the whole string is taken as a path; with it, scheme and host are dropped, and
    // a URL with no path leaves nothing.
    rest.remove_prefix(scheme + 3);
    const std::size_t path = rest.find_first_of("/?#");
    rest = path == std::string_view::npos ? std::string_view() : rest.substr(path);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  const std::size_t slash = rest.rfind('/');
  const std::string_view segment = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
  return AsUtf8(*PercentDecode(segment, false));
}

namespace {

// Where the extension starts: the last dot not at the start, of a short
// extension; the size when there is none.
std::size_t ExtensionStart(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  // ".bashrc" has no extension because its dot is first, and "a.tar.gz" gives ".gz". An extension
  // longer than 32 bytes with its dot counts as none.
  if (dot == std::string_view::npos || dot == 0 || name.size() - dot > 32) {
    return name.size();
  }
  return dot;
}

// The name's stem cut so that stem + suffix + extension fit the limit.
std::string FitName(std::string_view stem, std::string_view suffix, std::string_view extension) {
  std::size_t room = kMaxDownloadNameBytes - suffix.size() - extension.size();
  std::size_t cut = 0;
  while (cut < stem.size()) {
    // The stem is walked by whole UTF-8 characters so the cut never splits one; a byte that starts
    // no character counts as one. With room 4, "abcdef" keeps "abcd".
    const std::size_t n = std::max<std::size_t>(1, Utf8Length(stem, cut));
    if (cut + n > room) {
      break;
    }
    cut += n;
  }
  std::string out(stem.substr(0, cut));
  out += suffix;
  out += extension;
  return out;
}

// With a "_" after a device name of Windows: "CON.txt" opens the console
// there, whatever the extension.
std::string Unreserved(std::string name) {
  std::string_view base = std::string_view(name).substr(0, name.find('.'));
  // Base is the text before the first dot with trailing blanks removed, so "con .txt" matches
  // "CON" and becomes "con_ .txt", the "_" going before the blanks.
  base = base.substr(0, base.find_last_not_of(' ') + 1);
  static constexpr std::string_view kDevices[] = {
      "CON",  "PRN",  "AUX",  "NUL",  "CONIN$", "CONOUT$", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6",
      "COM7", "COM8", "COM9", "LPT1", "LPT2",   "LPT3",    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9",
      // COM and LPT with a superscript 1, 2 or 3.
      "COM\xC2\xB9", "COM\xC2\xB2", "COM\xC2\xB3", "LPT\xC2\xB9", "LPT\xC2\xB2", "LPT\xC2\xB3"};
  for (const std::string_view device : kDevices) {
    if (net::EqualsNoCase(base, device)) {
      name.insert(base.size(), "_");
      break;
    }
  }
  return name;
}

}  // namespace

std::string SafeName(std::string_view utf8) {
  std::string name;
  for (char c : utf8) {
    const auto b = static_cast<unsigned char>(c);
    // Path separators and the characters Windows refuses become "_". Bytes below 0x20 and DEL are
    // dropped, and bytes of 0x80 and above are kept.
    if (std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos) {
      name += '_';
    } else if (b >= 0x20 && b != 0x7F) {
      name += c;
    }
  }
  // Windows drops a name's trailing dots and blanks: "a." would become "a".
  const std::size_t start = name.find_first_not_of(". ");
  if (start == std::string::npos) {
    // A name made only of dots and blanks, or an empty one, becomes "download"; stripping leading
    // dots also leaves no "." or ".." and no leading dot.
    return "download";
  }
  name.erase(0, start);
  name.erase(name.find_last_not_of(". ") + 1);
  // The "_" that Unreserved may add is inserted before fitting, so it counts toward the length
  // limit.
  name = Unreserved(std::move(name));
  const std::size_t ext = ExtensionStart(name);
  name = FitName(std::string_view(name).substr(0, ext), "", std::string_view(name).substr(ext));
  // A cut that ends on one.
  name.erase(name.find_last_not_of(". ") + 1);
  return name;
}

std::string NumberedName(std::string_view safeName, int n) {
  // Number 0 is the safe name itself, unchanged.
  if (n == 0) {
    return std::string(safeName);
  }
  const std::size_t ext = ExtensionStart(safeName);
  // The number goes before the extension and the stem is shortened to make room: "report.pdf" with
  // 2 gives "report (2).pdf".
  return FitName(safeName.substr(0, ext), " (" + std::to_string(n) + ")", safeName.substr(ext));
}

std::optional<std::string> DownloadName(std::string_view contentDisposition, std::string_view finalUrl,
                                        const std::function<bool(const std::string&)>& exists) {
  std::string raw;
  if (auto fromHeader = NameFromContentDisposition(contentDisposition)) {
    raw = *fromHeader;
  } else {
    raw = NameFromUrl(finalUrl);
  }
  const std::string safe = SafeName(raw);
  // Numbers 0 through kMostNameNumber are tried, each through one call to exists. When all of
  // those names are taken, the result is nullopt.
  for (int n = 0; n <= kMostNameNumber; ++n) {
    std::string candidate = NumberedName(safe, n);
    if (!exists(candidate)) {
      return candidate;
    }
  }
  return std::nullopt;
}

}  // namespace kavoro
