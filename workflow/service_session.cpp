#include "workflow/service_session.h"

#include <string>

#include "http/http_request.h"
#include "http/text_between.h"

namespace {

// The body of a request that failed on the way is no answer of the service:
// its reason, in the HTTP layer's words.
std::optional<Text> FailureOfLastRequest() {
  std::string reason = HttpRequestLastError();
  if (reason.empty()) return std::nullopt;
  return Text(std::move(reason));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The KEY of "http://HOST/file/KEY.html" (https too), or nothing.
std::optional<std::string_view> PageKeyOn(std::string_view address, std::string_view host) {
  constexpr std::string_view kFile = "/file/";
  constexpr std::string_view kSuffix = ".html";
  constexpr std::size_t kKeyLength = 16;
  if (host.empty()) return std::nullopt;
  bool schemeFound = false;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (address.starts_with(scheme)) {
      address.remove_prefix(scheme.size());
      schemeFound = true;
      break;
    }
  }
  if (!schemeFound) return std::nullopt;
  if (!address.starts_with(host)) return std::nullopt;
  address.remove_prefix(host.size());
  if (!address.starts_with(kFile) || !address.ends_with(kSuffix)) return std::nullopt;
  const std::string_view key = address.substr(kFile.size(), address.size() - kFile.size() - kSuffix.size());
  if (key.size() != kKeyLength) return std::nullopt;
  for (char c : key) {
    if (!IsHexDigit(c)) return std::nullopt;
  }
  return key;
}

}  // namespace

ServiceSession::ServiceSession(Text serviceHost, Text serviceWwwHost)
    : serviceHost_(std::move(serviceHost)), serviceWwwHost_(std::move(serviceWwwHost)) {}

Bytes ServiceSession::RefreshCaptcha() {
  const AnswerCeiling ceiling(kProgramAnswerCeiling);
  std::lock_guard jar(jarMutex_);
  cookieJar_ = Text();
  return HttpRequest(ConcatText("http://", serviceWwwHost_, "/downcode.php"), 0, Text(), cookieJar_, cookieJar_);
}

bool ServiceSession::PreconnectVerification() {
  return HttpPreconnect(ConcatText("http://", serviceHost_, "/"));
}

ResolutionOutcome ServiceSession::ResolveDownloadAddress(const Text& typedId, const Text& typedCode) {
  if (auto missing = MissingInput(typedId, typedCode)) return *missing;
  const Text downloadId = DownloadIdFromInput(typedId, serviceHost_, serviceWwwHost_);
  const Text captchaCode = TrimBothEnds(typedCode);

  Text downloadPage;
  {
    const AnswerCeiling ceiling(kProgramAnswerCeiling);
    std::lock_guard jar(jarMutex_);
    const Text verificationAnswer =
        BytesToText(HttpRequest(ConcatText("http://", serviceHost_, "/downcode.php"), 1,
                                ConcatText("action=yz&id=", downloadId, "&code=", captchaCode), cookieJar_));
    if (auto failure = FailureOfLastRequest()) return {ResolutionKind::Unreachable, *failure};
    if (CompareText(verificationAnswer, "1") != 0) return {ResolutionKind::CodeRejected, Text()};
    downloadPage = BytesToText(HttpRequest(ConcatText("http://", serviceHost_, "/dd.php?file_key=", downloadId, "&p=0"),
                                           0, Text(), cookieJar_));
    if (auto failure = FailureOfLastRequest()) return {ResolutionKind::Unreachable, *failure};
  }

  const Text downloadAddress = TextBetween(downloadPage, "<a id=\"downs\" href=\"", "\">");
  if (CompareText(downloadAddress, "") != 0) return {ResolutionKind::Address, downloadAddress};
  return {ResolutionKind::PageWithoutAddress, downloadPage};
}

Text ServiceSession::CookieJar() const {
  std::lock_guard jar(jarMutex_);
  return cookieJar_;
}

Text DownloadIdFromInput(const Text& typed, const Text& serviceHost, const Text& serviceWwwHost) {
  Text trimmed = TrimBothEnds(typed);
  for (const Text* host : {&serviceHost, &serviceWwwHost}) {
    if (auto key = PageKeyOn(trimmed.View(), host->View())) return Text(*key);
  }
  return trimmed;
}

std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode) {
  if (CompareText(TrimBothEnds(downloadId), "") == 0) return ResolutionOutcome{ResolutionKind::NoDownloadId, Text()};
  if (CompareText(TrimBothEnds(captchaCode), "") == 0) return ResolutionOutcome{ResolutionKind::NoCaptchaCode, Text()};
  return std::nullopt;
}
