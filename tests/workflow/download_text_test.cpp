#include "workflow/download_text.h"

#include <gtest/gtest.h>

using namespace kavoro;

namespace {

TEST(DownloadText, Sizes) {
  struct Case {
    std::uint64_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0 字节"},           {1023, "1023 字节"},        {1024, "1.0 KB"},
      {1536, "1.5 KB"},        {1048575, "1.0 MB"},        {1073741824, "1.0 GB"},
      {5ull << 40, "5.0 TB"},  {5000ull << 40, "5000.0 TB"},
  };
  for (const Case& c : cases) EXPECT_EQ(SizeText(c.bytes).Str(), c.expected) << c.bytes;
}

TEST(DownloadText, Progress) {
  using std::chrono::seconds;
  struct Case {
    DownloadProgress progress;
    const char* expected;
  };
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
  DownloadError full{DownloadErrorCode::WriteFailed, "write: No space left on device", 0, std::nullopt, "/d/a.bin.part"};
  EXPECT_EQ(DownloadFailureText(full).Str(),
            "无法写入文件（磁盘已满或出现写入错误）\r\nwrite: No space left on device\r\n"
            "已下载的部分已保留，再次下载时从中断处继续。");

  DownloadError status{DownloadErrorCode::HttpStatus, "HTTP 404", 404, std::nullopt, ""};
  EXPECT_EQ(DownloadFailureText(status).Str(), "服务器应答 404，文件没有保存");

  DownloadError network{DownloadErrorCode::Network, "Connection refused", 0, net::ErrorCode::Refused, ""};
  EXPECT_EQ(DownloadFailureText(network).Str(), "连接被拒绝\r\nConnection refused");

  DownloadError cancelled{DownloadErrorCode::Cancelled, "cancelled", 0, std::nullopt, "/d/a.bin.part"};
  EXPECT_EQ(DownloadFailureText(cancelled).Str(), "下载已取消\r\n已下载的部分已保留，再次下载时从中断处继续。");
}

}  // namespace
