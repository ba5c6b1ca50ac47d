#include "tests/support/test_https_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace kavoro {

namespace {

// Frees the key and certificate on scope exit, including after a failure part way through.
struct KeyAndCertificate {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  ~KeyAndCertificate() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

// A self-signed certificate for the address 127.0.0.1, valid for an hour.
bool MakeCertificate(KeyAndCertificate& made) {
  made.key = EVP_EC_gen("P-256");
  made.certificate = X509_new();
  if (!made.key || !made.certificate) return false;
  X509* certificate = made.certificate;
  // A version value of 2 means X.509 v3, which the extensions added below need.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  // Valid from one minute ago, to allow for small clock differences, until an hour from now.
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, made.key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1,
                             -1, 0);
  // The issuer is the same name as the subject, which makes the certificate self-signed.
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, "IP:127.0.0.1"},
                            std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    if (!extension) return false;
    X509_add_ext(certificate, extension, -1);
    // X509_add_ext stores its own copy, so this one is freed.
    X509_EXTENSION_free(extension);
  }
  return X509_sign(certificate, made.key, EVP_sha256()) != 0;
}

}  // namespace

TestHttpsServer::TestHttpsServer(const std::function<void(httplib::Server&)>& routes) {
  KeyAndCertificate made;
  if (!MakeCertificate(made)) throw std::runtime_error("cannot make a certificate");
  char path[] = "/tmp/kavoro_test_certificate_XXXXXX";
  // mkstemp replaces XXXXXX in place, so afterwards path holds the real file name.
  int fd = mkstemp(path);
  FILE* file = fd >= 0 ? fdopen(fd, "w") : nullptr;
  // written is false if the file could not be opened or the PEM write failed; fclose also closes
  // fd.
  bool written = file && PEM_write_X509(file, made.certificate) == 1;
  if (file) std::fclose(file);
  if (!written) throw std::runtime_error("cannot write the certificate");
  certificateFile_ = path;

  // The server takes references of its own to the key and the certificate.
  server_ = std::make_unique<httplib::SSLServer>(made.certificate, made.key);
  routes(*server_);
  // One request per connection, as in TestHttpServer.
  server_->set_keep_alive_max_count(1);
  port_ = server_->bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    // Removed here because the destructor does not run when the constructor throws.
    unlink(path);
    throw std::runtime_error("cannot listen on loopback");
  }
  // The following wait is needed because stop() does nothing before the accept loop runs.
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

TestHttpsServer::~TestHttpsServer() {
  server_->stop();
  thread_.join();
  unlink(certificateFile_.c_str());
}

std::string TestHttpsServer::Url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace kavoro
