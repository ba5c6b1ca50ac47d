#include "workflow/service_session.h"

#include <string>

#include "http/http_request.h"
#include "http/text_between.h"
#include "workflow/download_id.h"

namespace {

// The body of a request that failed on the way is no answer of the service:
// its reason, in the HTTP layer's words.
std::optional<Text> FailureOfLastRequest() {
  std::string reason = HttpRequestLastError();
  if (reason.empty()) return std::nullopt;
  return Text(std::move(reason));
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

std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode) {
  if (CompareText(IdBoxLine(downloadId), "") == 0) return ResolutionOutcome{ResolutionKind::NoDownloadId, Text()};
  if (CompareText(TrimBothEnds(captchaCode), "") == 0) return ResolutionOutcome{ResolutionKind::NoCaptchaCode, Text()};
  return std::nullopt;
}
