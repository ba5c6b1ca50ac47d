#pragma once
// What the download tests share: a file server on loopback that a test
// scripts (cuts, stalls, ignored ranges, a file that changes), and readers
// of what ended on disk.

#include <strings.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/raw_http_server.h"
#include "workflow/download_disk.h"
#include "workflow/download_resume.h"

namespace kavoro::download_test {

namespace fs = std::filesystem;

// curl's receive buffer: the most one cut may make fetched twice.
inline constexpr std::uint64_t kReadBuffer = 128 * 1024;

inline std::string Pattern(std::size_t size, unsigned seed) {
  std::string bytes(size, '\0');
  std::uint32_t x = seed * 2654435761u + 1;
  for (char& c : bytes) {
    x = x * 1664525u + 1013904223u;
    c = static_cast<char>(x >> 24);
  }
  return bytes;
}

inline std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

inline std::set<std::string> Listing(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline std::string HeaderOf(const RecordedRequest& request, std::string_view name) {
  for (const std::string& line : request.HeaderLines()) {
    if (line.size() > name.size() && strncasecmp(line.c_str(), name.data(), name.size()) == 0 &&
        line[name.size()] == ':') {
      return line.substr(line.find_first_not_of(' ', name.size() + 1));
    }
  }
  return {};
}

// A file server that a test scripts: each GET may be cut after some bytes
// or stalled, the file may change after a cut, ranges may be ignored.
class FileServer {
 public:
  struct Script {
    std::string content{};
    std::string etag = "\"v1\"";
    // Per GET in order: cut the body after this many bytes (then close).
    std::vector<std::size_t> cuts{};
    // Stall instead of closing at each cut.
    bool stall = false;
    bool ignoreRange = false;
    // After the first cut the file becomes this, with another ETag.
    std::optional<std::string> changeTo{};
    // Every answer is this status, with a body of its own.
    int status = 0;
    std::string disposition{};
    // The name goes only with a GET's answer.
    bool dispositionOnGetOnly = false;
    // Every HEAD is answered this status, without a body.
    int headStatus = 0;
    // A request for /moved is sent on with a 302 to /files/data.bin at
    // this host name and the server's port.
    std::string movedToHost{};
  };

  explicit FileServer(Script script)
      : script_(std::move(script)),
        server_([this](const RecordedRequest& request, RawConnection& connection) { Serve(request, connection); }) {}

  std::string Url(std::string_view path) const { return server_.Url(path); }
  std::vector<RecordedRequest> Requests() const { return server_.Requests(); }
  std::vector<RecordedRequest> Gets() const {
    std::vector<RecordedRequest> gets;
    for (auto& request : server_.Requests()) {
      if (request.RequestLine().starts_with("GET")) gets.push_back(request);
    }
    return gets;
  }
  std::uint64_t BodyBytesSent() const { return sent_; }
  std::string Content() {
    std::lock_guard lock(mutex_);
    return script_.content;
  }

 private:
  void Serve(const RecordedRequest& request, RawConnection& connection) {
    std::unique_lock lock(mutex_);
    const bool head = request.RequestLine().starts_with("HEAD");
    if (request.RequestLine().find(" /moved ") != std::string::npos) {
      connection.Send("HTTP/1.1 302 Found\r\nLocation: http://" + script_.movedToHost + ":" +
                      std::to_string(server_.Port()) + "/files/data.bin\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (head && script_.headStatus != 0) {
      connection.Send("HTTP/1.1 " + std::to_string(script_.headStatus) + " No\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    std::string extra = "ETag: " + script_.etag + "\r\n";
    if (!script_.disposition.empty() && !(head && script_.dispositionOnGetOnly)) {
      extra += "Content-Disposition: " + script_.disposition + "\r\n";
    }
    if (script_.status != 0) {
      const std::string body = "<html>error</html>";
      connection.Send("HTTP/1.1 " + std::to_string(script_.status) + " No\r\nContent-Length: " +
                      std::to_string(body.size()) + "\r\n\r\n" + (head ? "" : body));
      return;
    }
    const std::string& content = script_.content;
    std::size_t from = 0;
    const std::string range = HeaderOf(request, "Range");
    const std::string ifRange = HeaderOf(request, "If-Range");
    if (!script_.ignoreRange && range.starts_with("bytes=") && (ifRange.empty() || ifRange == script_.etag)) {
      from = std::stoul(range.substr(6));
    }
    std::string status_line = "HTTP/1.1 200 OK\r\n";
    if (from >= content.size() && from > 0) {
      connection.Send("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" +
                      std::to_string(content.size()) + "\r\nContent-Length: 0\r\n\r\n");
      return;
    }
    if (from > 0) {
      status_line = "HTTP/1.1 206 Partial Content\r\n";
      extra += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(content.size() - 1) + "/" +
               std::to_string(content.size()) + "\r\n";
    }
    connection.Send(status_line + extra + "Content-Length: " + std::to_string(content.size() - from) + "\r\n\r\n");
    if (head) return;
    std::size_t end = content.size();
    std::optional<std::size_t> cut;
    if (gets_ < script_.cuts.size()) cut = script_.cuts[gets_];
    ++gets_;
    if (cut) end = std::min(end, from + *cut);
    const std::string body = content.substr(from, end - from);
    const bool stall = script_.stall;
    if (cut && script_.changeTo) {
      script_.content = *script_.changeTo;
      script_.etag = "\"v2\"";
      script_.changeTo.reset();
    }
    lock.unlock();
    for (std::size_t at = 0; at < body.size(); at += 64 * 1024) {
      const std::string_view piece = std::string_view(body).substr(at, 64 * 1024);
      if (!connection.Send(piece)) return;
      sent_ += piece.size();
    }
    if (cut) {
      if (stall) connection.Stall();
      connection.Close();
    }
  }

  std::mutex mutex_;
  Script script_;
  std::size_t gets_ = 0;
  std::atomic<std::uint64_t> sent_{0};
  RawHttpServer server_;
};

// A .part as a run that was cut leaves it: its bytes, and beside them what
// it holds.
inline void KeepPart(const fs::path& folder, const std::string& partName, std::string_view bytes,
                     const ResumeState& state) {
  std::ofstream(folder / partName, std::ios::binary) << bytes;
  auto opened = DownloadFolder::Open(folder.string());
  ASSERT_TRUE(opened.has_value()) << opened.error().reason;
  auto written = WriteResumeState(*opened, partName, state);
  ASSERT_TRUE(written.has_value()) << written.error().reason;
}

}  // namespace kavoro::download_test
