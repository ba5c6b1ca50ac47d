#include "workflow/service_session.h"

#include <string>

#include "http/merge_cookies.h"
#include "http/request_headers.h"
#include "http/routine_request.h"
#include "http/text_between.h"
#include "inet/url_parts.h"
#include "workflow/download_id.h"

namespace kavoro {
namespace {

// The cookies that an answer sets, as the request routine reads them.
Text CookiesSetBy(const net::Answer& answer) {
  Text newCookies, location;
  ScanHeaders(RoutineRawHeaders(answer), newCookies, location);
  return newCookies;
}

const net::Answer& AnswerOf(const std::expected<net::Answer, net::Error>& result) {
  return result ? *result : result.error().partial;
}

Text BodyText(const std::string& body) { return BytesToText(Bytes(body.begin(), body.end())); }

}  // namespace

net::ClientSettings ProgramClientSettings() {
  net::ClientSettings settings;
  settings.limits.maxBodyBytes = kProgramAnswerCeiling;
  settings.limits.total = kProgramAnswerDeadline;
  return settings;
}

ServiceSession::ServiceSession(Text serviceHost, Text serviceWwwHost, ClientMaker makeClient,
                               net::ClientSettings settings)
    : serviceHost_(std::move(serviceHost)),
      serviceWwwHost_(std::move(serviceWwwHost)),
      makeClient_(std::move(makeClient)),
      settings_(std::move(settings)) {}

net::HttpClient* ServiceSession::Client(std::optional<net::Error>& failure) {
  std::lock_guard lock(clientMutex_);
  if (!client_) {
    auto made = makeClient_(settings_);
    if (!made) {
      failure = std::move(made.error());
      return nullptr;
    }
    client_ = std::move(*made);
  }
  return client_.get();
}

// Sends with the jar as the routine does; the caller holds the jar.
std::expected<net::Answer, net::Error> ServiceSession::Send(const Text& url, int method, const Text& form) {
  std::optional<net::Error> failure;
  net::HttpClient* client = Client(failure);
  if (!client) return std::unexpected(std::move(*failure));
  Text headers;
  CompleteHeaders(headers, url, cookieJar_);
  std::optional<net::Request> request = RoutineRequest(url, method, TextToBytes(form), headers, DefaultUserAgent, true);
  if (!request) return std::unexpected(net::Error{net::ErrorCode::BadRequest, "no usable host in " + url.Str(), {}});
  request->cancel = &stop_;
  return client->Send(*request);
}

std::expected<Bytes, net::Error> ServiceSession::RefreshCaptcha() {
  std::lock_guard jar(jarMutex_);
  cookieJar_ = Text();
  auto answer = Send(ConcatText("http://", serviceWwwHost_, "/downcode.php"), 0, Text());
  cookieJar_ = CookiesSetBy(AnswerOf(answer));
  MergeCookies(cookieJar_, cookieJar_);
  if (!answer) return std::unexpected(std::move(answer.error()));
  return Bytes(answer->body.begin(), answer->body.end());
}

std::expected<void, net::Error> ServiceSession::PreconnectVerification() {
  std::optional<net::Error> failure;
  net::HttpClient* client = Client(failure);
  if (!client) return std::unexpected(std::move(*failure));
  return client->Preconnect(ConcatText("http://", serviceHost_, "/").Str());
}

ResolutionOutcome ServiceSession::ResolveDownloadAddress(const Text& typedId, const Text& typedCode) {
  if (auto missing = MissingInput(typedId, typedCode)) return *missing;
  const Text downloadId = DownloadIdFromInput(typedId, serviceHost_, serviceWwwHost_);
  const Text captchaCode = TrimBothEnds(typedCode);

  Text downloadPage;
  {
    std::lock_guard jar(jarMutex_);
    auto verification = Send(ConcatText("http://", serviceHost_, "/downcode.php"), 1,
                             ConcatText("action=yz&id=", downloadId, "&code=", captchaCode));
    Text newCookies = CookiesSetBy(AnswerOf(verification));
    MergeCookies(cookieJar_, newCookies);
    if (!verification) return {ResolutionKind::Unreachable, Text(), std::move(verification.error())};
    if (CompareText(BodyText(verification->body), "1") != 0) return {ResolutionKind::CodeRejected, Text(), {}};

    // The code is spent once accepted: a page that fails is not asked for
    // again, and the outcome says so.
    auto page = Send(ConcatText("http://", serviceHost_, "/dd.php?file_key=", downloadId, "&p=0"), 0, Text());
    newCookies = CookiesSetBy(AnswerOf(page));
    MergeCookies(cookieJar_, newCookies);
    if (!page) return {ResolutionKind::PageFailed, Text(), std::move(page.error())};
    downloadPage = BodyText(page->body);
  }

  const Text downloadAddress = TextBetween(downloadPage, "<a id=\"downs\" href=\"", "\">");
  if (CompareText(downloadAddress, "") != 0) return {ResolutionKind::Address, downloadAddress, {}};
  return {ResolutionKind::PageWithoutAddress, downloadPage, {}};
}

void ServiceSession::CloseIdleConnections() {
  std::lock_guard lock(clientMutex_);
  if (client_) client_->CloseIdleConnections();
}

Text ServiceSession::CookieJar() const {
  std::lock_guard jar(jarMutex_);
  return cookieJar_;
}

std::string ServiceSession::CookiesForDownload(std::string_view url) const {
  const bool own = net::SameOrigin(url, ConcatText("http://", serviceHost_, "/").View()) ||
                   net::SameOrigin(url, ConcatText("http://", serviceWwwHost_, "/").View());
  if (!own) return {};
  std::lock_guard jar(jarMutex_);
  return cookieJar_.Str();
}

std::expected<std::unique_ptr<net::HttpClient>, net::Error> ServiceSession::MakeDownloadClient() const {
  net::ClientSettings settings = settings_;
  settings.limits.total = std::chrono::milliseconds(0);
  settings.limits.maxBodyBytes = 0;
  return makeClient_(std::move(settings));
}

std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode) {
  if (CompareText(IdBoxLine(downloadId), "") == 0) return ResolutionOutcome{ResolutionKind::NoDownloadId, Text(), {}};
  if (CompareText(TrimBothEnds(captchaCode), "") == 0) {
    return ResolutionOutcome{ResolutionKind::NoCaptchaCode, Text(), {}};
  }
  return std::nullopt;
}

}  // namespace kavoro
