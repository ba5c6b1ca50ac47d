/*
 * Turns a download's progress and failures into Text for the window and the terminal program.
 * SizeText scales a byte count, and PercentDone decides whether a total is known. ProgressText
 * joins the size, then the total and percent, then the speed and the time left, each only when
 * present. DownloadFailureText picks one reason per error code and may add the engine's detail and
 * a note that the part is kept, each on its own "\r\n" line.
 */
#include "workflow/download_text.h"

#include <cstdio>
#include <string>

#include "runtime/text/utf8.h"
#include "workflow/download_name.h"
#include "workflow/error_reasons.h"

namespace kavoro {
namespace {

// A negative count reads as zero seconds. From one hour on, the seconds are dropped: 3725 s gives
// "1 小时 2 分" and 65 s gives "1 分 5 秒".
std::string Duration(std::chrono::seconds left) {
  const std::int64_t total = left.count() < 0 ? 0 : left.count();
  const std::int64_t hours = total / 3600, minutes = total % 3600 / 60, seconds = total % 60;
  if (hours > 0) return std::to_string(hours) + " 小时 " + std::to_string(minutes) + " 分";
  if (minutes > 0) return std::to_string(minutes) + " 分 " + std::to_string(seconds) + " 秒";
  return std::to_string(seconds) + " 秒";
}

// "：FOLDER" in GBK, a character GBK lacks as "?"; nothing without a folder.
std::string InFolder(const DownloadError& error) {
  return error.folder.empty() ? std::string() : "：" + GbkFromUtf8(error.folder);
}

}  // namespace

// Below 1024 the exact count shows, with no decimal. From there on, the value is divided by 1024
// at least once, so 1024 bytes reads "1.0 KB".
Text SizeText(std::uint64_t bytes) {
  if (bytes < 1024) return Text(std::to_string(bytes) + " 字节");
  constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1024;
  // The loop stops at TB, the last unit, so 2^50 bytes reads "1024.0 TB".
  std::size_t unit = 0;
  // Rounded to one decimal, 1023.96 KB reads as 1.0 MB rather than 1024.0 KB.
  while (value >= 1023.95 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
  return Text(buffer);
}

// A negative total means the total is unknown. A zero total, or received bytes at or past the
// total, counts as 100, which keeps the division from a zero and the result from passing 100. The
// division truncates: 999 of 1000 gives 99.
std::optional<int> PercentDone(const DownloadProgress& progress) {
  if (progress.total < 0) return std::nullopt;
  if (progress.total == 0 || progress.received >= static_cast<std::uint64_t>(progress.total)) return 100;
  return static_cast<int>(progress.received * 100 / static_cast<std::uint64_t>(progress.total));
}

Text ProgressText(const DownloadProgress& progress) {
  Text text = SizeText(progress.received);
  // The total shows only together with the percent, so only when it is known.
  if (const auto percent = PercentDone(progress)) {
    text = ConcatText({text.View(), " / ", SizeText(static_cast<std::uint64_t>(progress.total)).View(), "（",
                       std::to_string(*percent), "%）"});
  }
  // A speed below one byte per second is left out.
  if (progress.bytesPerSecond >= 1) {
    text = ConcatText({text.View(), "，", SizeText(static_cast<std::uint64_t>(progress.bytesPerSecond)).View(), "/s"});
  }
  if (progress.timeLeft) text = ConcatText({text.View(), "，还剩 ", Duration(*progress.timeLeft)});
  return text;
}

Text DownloadFailureText(const DownloadError& error) {
  std::string reason;
  bool withDetail = true;
  // withDetail is cleared for disk full, an HTTP status, too many redirects and a cancel. For
  // these, the reason alone is told.
  switch (error.code) {
    case DownloadErrorCode::FolderUnusable: reason = "无法在下载文件夹中建立文件（文件夹不存在）" + InFolder(error); break;
    case DownloadErrorCode::FolderReadOnly:
      reason = "无法在下载文件夹中建立文件（文件夹只读或没有写入权限）" + InFolder(error);
      break;
    case DownloadErrorCode::DiskFull:
      reason = "磁盘空间不足" + InFolder(error);
      withDetail = false;
      break;
    case DownloadErrorCode::WriteFailed: reason = "无法写入文件（出现写入错误）"; break;
    case DownloadErrorCode::NoFreeName:
      reason = "下载文件夹中同名的文件太多（已编号到 " + std::to_string(kMostNameNumber) + "），文件无法命名";
      break;
    case DownloadErrorCode::HttpStatus:
      reason = "服务器应答 " + std::to_string(error.status) + "，文件没有保存";
      withDetail = false;
      break;
    case DownloadErrorCode::TooManyRedirects:
      reason = "重定向次数过多";
      withDetail = false;
      break;
    case DownloadErrorCode::Network:
      // Uses the network code's short reason when the error carries one, else a general network
      // error.
      reason = error.netCode ? std::string(ShortReason(*error.netCode).View()) : std::string("网络错误");
      break;
    case DownloadErrorCode::BadAnswer: reason = "服务器的应答前后不一致"; break;
    case DownloadErrorCode::Cancelled:
      reason = "下载已取消";
      withDetail = false;
      break;
  }
  Text text = Text(reason);
  if (withDetail && !error.detail.empty()) text = ConcatText({text.View(), "\r\n", error.detail});
  // A kept part adds the resume note, whether or not the detail was added.
  if (!error.partPath.empty()) text = ConcatText(text, "\r\n已下载的部分已保留，再次下载时从中断处继续。");
  return text;
}

}  // namespace kavoro
