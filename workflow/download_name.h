#pragma once
// The name a download gets on disk. Names on disk are UTF-8 bytes, as a Linux
// desktop expects: a `filename*` in UTF-8 stays as it is, one in ISO-8859-1
// is converted, and a plain `filename` (or a URL segment) that is not valid
// UTF-8 is read as GBK and converted.

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace kavoro {

// The longest name handed out, in bytes: NAME.part.resume.new, the longest
// name the download makes of it, must fit the 255 bytes (or UTF-16 units)
// a file name may have.
inline constexpr std::size_t kMaxDownloadNameBytes = 239;

// The numbering of a taken name stops at "name (9999)".
inline constexpr int kMostNameNumber = 9999;

// The file name a Content-Disposition value gives, UTF-8, not yet made safe;
// none when it gives none or breaks the grammar. `filename*` (charset UTF-8
// or ISO-8859-1) wins over `filename`.
std::optional<std::string> NameFromContentDisposition(std::string_view value);

// The last segment of the URL's path, percent-decoded, UTF-8; empty when the
// path ends with "/" or has none.
std::string NameFromUrl(std::string_view url);

// The name made safe for every common file system (ext4, FAT, exFAT, NTFS,
// network shares), so that a file keeps its name when copied to any of
// them: "/" and the characters they refuse (\ : * ? " < > |) become "_",
// control bytes go, leading dots and blanks go, trailing dots and blanks go,
// a device name of Windows (CON, PRN, AUX, NUL, COM1-9, LPT1-9, in any case,
// with any extension) gets a "_" after it, and the whole is cut to
// kMaxDownloadNameBytes on a character boundary keeping the extension;
// "download" when nothing is left.
std::string SafeName(std::string_view utf8);

// "name (n).ext" for n > 0, within kMaxDownloadNameBytes; the name itself for 0.
std::string NumberedName(std::string_view safeName, int n);

// The whole rule: the Content-Disposition name, else the URL's, made safe,
// then numbered past every name `exists` reports taken; none when every
// number up to kMostNameNumber is taken too.
std::optional<std::string> DownloadName(std::string_view contentDisposition, std::string_view finalUrl,
                                        const std::function<bool(const std::string&)>& exists);

}  // namespace kavoro
