/*
 * Checks how download sizes, progress and failures read in the window, one table of cases per text
 * function, comparing each call's `Str()` with an expected string. Sizes stay whole bytes below
 * 1024 and step up by 1024 a unit, with one decimal. Progress adds a total, a percentage, a speed
 * and a time left only when those values are present. Failure texts join their lines with "\r\n"
 * and name the folder from a UTF-8 path.
 */
#include "workflow/download_text.h"

#include <gtest/gtest.h>

using namespace kavoro;

namespace {

TEST(DownloadText, Sizes) {
  struct Case {
    std::uint64_t bytes;
    const char* expected;
  };
  // 1048575 is 1023.999 KB, which would print as "1024.0 KB", so the text moves up to "1.0 MB"
  // instead. TB is the last unit: 5000 TB stays "5000.0 TB" rather than moving to a larger one.
  const Case cases[] = {
      {0, "0 字节"},           {1023, "1023 字节"},        {1024, "1.0 KB"},
      {1536, "1.5 KB"},        {1048575, "1.0 MB"},        {1073741824, "1.0 GB"},
      {5ull << 40, "5.0 TB"},  {5000ull << 40, "5000.0 TB"},
  };
  // The byte count is streamed into each failure message, so a failing row can be told apart from
  // the others.
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes).Str(), c.expected) << c.bytes;
}

TEST(DownloadText, Progress) {
  using std::chrono::seconds;
  struct Case {
    DownloadProgress progress;
    const char* expected;
  };
  // A total of -1 leaves out the total and the percentage. The percentage is cut down, not
  // rounded: 999 of 1000 gives 99%, and 10 bytes of 1 GB gives 0%. A total of 0 gives 100%. The
  // speed is left out at 0 and at 0.5 B/s. Time left shows only its two largest units: 3725 s
  // reads as 1 hour 2 minutes, with the 5 seconds dropped.
  const Case cases[] = {
      {{0, -1, 0, std::nullopt}, "0 字节"},
      {{512 * 1024, -1, 2048, std::nullopt}, "512.0 KB，2.0 KB/s"},
      {{25 << 20, 100 << 20, 1.5 * (1 << 20), seconds(50)}, "25.0 MB / 100.0 MB（25%），1.5 MB/s，还剩 50 秒"},
      {{999, 1000, 10, seconds(0)}, "999 字节 / 1000 字节（99%），10 字节/s，还剩 0 秒"},
      {{1, 10, 0.5, std::nullopt}, "1 字节 / 10 字节（10%）"},
      {{0, 0, 0, std::nullopt}, "0 字节 / 0 字节（100%）"},
      {{10, 1 << 30, 100, seconds(3725)}, "10 字节 / 1.0 GB（0%），100 字节/s，还剩 1 小时 2 分"},
      {{10, 1 << 30, 100, seconds(125)}, "10 字节 / 1.0 GB（0%），100 字节/s，还剩 2 分 5 秒"},
  };
  for (const Case& c : cases) EXPECT_EQ(ProgressText(c.progress).Str(), c.expected);
}

TEST(DownloadText, Failures) {
  // 下载 in UTF-8, as a folder's path comes; the texts hold it in GBK.
  const std::string folder = "/home/u/\xE4\xB8\x8B\xE8\xBD\xBD";
  struct Case {
    DownloadError error;
    const char* text;
  };
  // The resume line is added only when the error carries a partial file's path. Rows with an empty
  // path (folder, HTTP and network errors) end without it. For a full disk the folder is shown in
  // place of the system's detail.
  const Case cases[] = {
      {{DownloadErrorCode::DiskFull, "cannot write /d/a.bin.part: No space left on device", 0, std::nullopt,
        "/d/a.bin.part", folder},
       "磁盘空间不足：/home/u/下载\r\n已下载的部分已保留，再次下载时从中断处继续。"},
      {{DownloadErrorCode::WriteFailed, "cannot write /d/a.bin.part: File too large", 0, std::nullopt, "/d/a.bin.part",
        folder},
       "无法写入文件（出现写入错误）\r\ncannot write /d/a.bin.part: File too large\r\n"
       "已下载的部分已保留，再次下载时从中断处继续。"},
      {{DownloadErrorCode::FolderUnusable, "cannot open the folder: No such file or directory", 0, std::nullopt, "",
        folder},
       "无法在下载文件夹中建立文件（文件夹不存在）：/home/u/下载\r\n"
       "cannot open the folder: No such file or directory"},
      {{DownloadErrorCode::FolderReadOnly, "cannot write in the folder: Read-only file system", 0, std::nullopt, "",
        folder},
       "无法在下载文件夹中建立文件（文件夹只读或没有写入权限）：/home/u/下载\r\n"
       "cannot write in the folder: Read-only file system"},
      {{DownloadErrorCode::NoFreeName, "every name from a.bin to a (9999).bin is taken", 0, std::nullopt,
        "/d/a.bin.part", folder},
       "下载文件夹中同名的文件太多（已编号到 9999），文件无法命名\r\nevery name from a.bin to a (9999).bin is taken\r\n"
       "已下载的部分已保留，再次下载时从中断处继续。"},
      {{DownloadErrorCode::HttpStatus, "HTTP 404", 404, std::nullopt, "", folder}, "服务器应答 404，文件没有保存"},
      {{DownloadErrorCode::Network, "Connection refused", 0, net::ErrorCode::Refused, "", folder},
       "连接被拒绝\r\nConnection refused"},
      {{DownloadErrorCode::Cancelled, "cancelled", 0, std::nullopt, "/d/a.bin.part", folder},
       "下载已取消\r\n已下载的部分已保留，再次下载时从中断处继续。"},
  };
  for (const Case& c : cases) {
    // The code's name is attached to any mismatch, since every row uses the same folder.
    SCOPED_TRACE(DownloadErrorName(c.error.code));
    EXPECT_EQ(DownloadFailureText(c.error).Str(), c.text);
  }
}

}  // namespace
