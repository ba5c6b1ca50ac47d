#pragma once
// A loopback HTTPS server on cpp-httplib with a throw-away certificate for
// 127.0.0.1, made when the server starts. A client trusts it by taking
// CertificateFile() as its certificate authorities.

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

namespace kavoro {

class TestHttpsServer {
 public:
  explicit TestHttpsServer(const std::function<void(httplib::Server&)>& routes);
  ~TestHttpsServer();
  TestHttpsServer(const TestHttpsServer&) = delete;
  TestHttpsServer& operator=(const TestHttpsServer&) = delete;

  int Port() const { return port_; }
  // "https://127.0.0.1:PORT" followed by path.
  std::string Url(std::string_view path) const;
  // A PEM file holding the server's certificate; removed with the server.
  const std::string& CertificateFile() const { return certificateFile_; }

 private:
  std::string certificateFile_;
  std::unique_ptr<httplib::SSLServer> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace kavoro
