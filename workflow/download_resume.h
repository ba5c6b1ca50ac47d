#pragma once
// What a .part holds, kept beside it in the download folder as NAME.part.resume
// so that any file system can carry it (FAT, exFAT, NTFS, network shares):
// the server's version of the file and how many of the .part's bytes are
// known to be on the disk. Written whole or not at all (a new file flushed,
// then renamed over the old one), removed once the file has its name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "workflow/download_disk.h"

namespace kavoro {

struct ResumeState {
  // A strong ETag, else Last-Modified; empty when the server gave neither,
  // and then the total alone tells the version.
  std::string validator;
  std::int64_t total = 0;    // the whole file's length
  std::uint64_t length = 0;  // the .part's bytes flushed to the disk
  bool operator==(const ResumeState&) const = default;
};

inline constexpr std::string_view kResumeSuffix = ".resume";
// Beside the sidecar while it is rewritten.
inline constexpr std::string_view kResumeNewSuffix = ".resume.new";

std::string FormatResumeState(const ResumeState& state);
// None for anything but what FormatResumeState writes.
std::optional<ResumeState> ParseResumeState(std::string_view text);

// The state kept beside partName; none when there is none or it cannot be read.
std::optional<ResumeState> ReadResumeState(const DownloadFolder& folder, const std::string& partName);
DiskResult<> WriteResumeState(DownloadFolder& folder, const std::string& partName, const ResumeState& state);
// Gone, or never there.
void RemoveResumeState(DownloadFolder& folder, const std::string& partName);

}  // namespace kavoro
