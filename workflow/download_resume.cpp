#include "workflow/download_resume.h"

#include <charconv>

namespace kavoro {
namespace {

constexpr std::string_view kHeading = "kavoro resume 1\n";
constexpr std::size_t kMostBytes = 4096;

template <typename Number>
std::optional<Number> ReadNumber(std::string_view digits) {
  Number value = 0;
  if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
  auto [end, code] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (code != std::errc() || end != digits.data() + digits.size() || value < 0) return std::nullopt;
  return value;
}

// Takes the line up to its "\n" off the front of text.
std::optional<std::string_view> TakeLine(std::string_view& text) {
  const std::size_t newline = text.find('\n');
  if (newline == std::string_view::npos) return std::nullopt;
  const std::string_view line = text.substr(0, newline);
  text.remove_prefix(newline + 1);
  return line;
}

}  // namespace

std::string FormatResumeState(const ResumeState& state) {
  return std::string(kHeading) + state.validator + "\n" + std::to_string(state.total) + "\n" +
         std::to_string(state.length) + "\n";
}

std::optional<ResumeState> ParseResumeState(std::string_view text) {
  if (!text.starts_with(kHeading)) return std::nullopt;
  text.remove_prefix(kHeading.size());
  const auto validator = TakeLine(text);
  const auto total = TakeLine(text);
  const auto length = TakeLine(text);
  if (!validator || !total || !length || !text.empty()) return std::nullopt;
  if (validator->find_first_of(std::string_view("\r\0", 2)) != std::string_view::npos) return std::nullopt;
  const auto totalValue = ReadNumber<std::int64_t>(*total);
  const auto lengthValue = ReadNumber<std::uint64_t>(*length);
  if (!totalValue || !lengthValue || *lengthValue > static_cast<std::uint64_t>(*totalValue)) return std::nullopt;
  return ResumeState{std::string(*validator), *totalValue, *lengthValue};
}

std::optional<ResumeState> ReadResumeState(const DownloadFolder& folder, const std::string& partName) {
  auto text = folder.ReadSmallFile(partName + std::string(kResumeSuffix), kMostBytes);
  if (!text) return std::nullopt;
  return ParseResumeState(*text);
}

namespace {

// A new file renamed over the old: the sidecar is one or the other.
DiskResult<> WriteWhole(DownloadFolder& folder, const std::string& name, const std::string& fresh,
                        const std::string& text) {
  // One left by a run that ended while writing it.
  (void)folder.Remove(fresh);
  auto file = folder.CreateNew(fresh);
  if (!file) return std::unexpected(file.error());
  auto written = file->WriteAt(0, text);
  if (written) written = file->Flush();
  file->Close();
  if (written) written = folder.Replace(fresh, name);
  if (!written) {
    (void)folder.Remove(fresh);
    return written;
  }
  return folder.Flush();
}

}  // namespace

DiskResult<> WriteResumeState(DownloadFolder& folder, const std::string& partName, const ResumeState& state) {
  const std::string name = partName + std::string(kResumeSuffix);
  const std::string text = FormatResumeState(state);
  auto written = WriteWhole(folder, name, partName + std::string(kResumeNewSuffix), text);
  if (written || written.error().code != DiskErrorCode::DiskFull || !folder.Exists(name)) return written;
  // A full disk has no room for a second file, but the sidecar's own block
  // takes the new text: a few bytes more at most, within the one sector
  // that a disk writes whole.
  auto file = folder.OpenFile(name);
  if (!file) return std::unexpected(file.error());
  written = file->WriteAt(0, text);
  if (written) written = file->Flush();
  return written;
}

void RemoveResumeState(DownloadFolder& folder, const std::string& partName) {
  (void)folder.Remove(partName + std::string(kResumeSuffix));
  (void)folder.Remove(partName + std::string(kResumeNewSuffix));
}

}  // namespace kavoro
