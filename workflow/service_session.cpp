/*
 * Runs the exchange with the service for one session: a captcha fetch that starts a fresh cookie
 * jar, then a code verification and a download-page fetch carried on a copy of that jar. Every
 * request goes through Send, which makes the shared client on first use under its own mutex, asks
 * a busy service again for requests that are not POSTs and turns answers that are not 2xx into
 * HttpStatus errors. A generation counter, raised by each refresh under jarMutex_, lets a
 * resolution write its copy back only when no refresh came meanwhile. Downloads get a client of
 * their own, and the jar's cookies only for the service's hosts.
 */
#include "workflow/service_session.h"

#include <string>
#include <string_view>

#include "http/form_encoding.h"
#include "http/request_headers.h"
#include "http/routine_request.h"
#include "http/set_cookie.h"
#include "http/text_between.h"
#include "inet/url.h"
#include "workflow/download_id.h"

namespace kavoro {
namespace {

// A failed result still carries what arrived before the failure, so the cookies set by a failed or
// non-2xx answer are read from its partial answer.
const net::Answer& AnswerOf(const std::expected<net::Answer, net::Error>& result) {
  return result ? *result : result.error().partial;
}

std::vector<SetCookie> CookiesSetBy(const std::expected<net::Answer, net::Error>& result) {
  return ReadSetCookies(Text(AnswerOf(result).headerBlock));
}

Text BodyText(const std::string& body) { return BytesToText(Bytes(body.begin(), body.end())); }

// A host that does not read as an authority is left out, so site_ may hold fewer than two entries,
// or none.
std::vector<net::Authority> SiteOf(const Text& serviceHost, const Text& serviceWwwHost) {
  std::vector<net::Authority> site;
  for (const Text* host : {&serviceHost, &serviceWwwHost}) {
    if (auto authority = net::ReadAuthority(host->View())) site.push_back(std::move(*authority));
  }
  return site;
}

// How long a busy answer asks the session to wait before asking again;
// none when it is not to be asked again.
std::optional<std::chrono::seconds> BusyWaitOf(const net::Answer& answer) {
  using std::chrono::seconds;
  // A 503 with a Retry-After of 10 waits ten seconds and one of 45 fails at once; a 408 with no
  // Retry-After waits one second, while a 429 or 503 without one fails at once.
  switch (answer.status) {
    case 429:
    case 503:
      if (answer.retryAfter && *answer.retryAfter <= kLongestBusyWait) return answer.retryAfter;
      return std::nullopt;
    case 408:
      if (!answer.retryAfter) return seconds(1);
      if (*answer.retryAfter <= kLongestBusyWait) return answer.retryAfter;
      return std::nullopt;
    default:
      return std::nullopt;
  }
}

// A status line "HTTP/1.1 503 Service Unavailable" gives "the service answered 503 Service
// Unavailable"; a line without a space gives the number alone. The answer goes into the error, so
// its headers and cookies stay readable.
net::Error StatusFailure(net::Answer answer) {
  const std::string_view block = answer.headerBlock;
  const std::string_view statusLine = block.substr(0, block.find("\r\n"));
  const std::size_t space = statusLine.find(' ');
  std::string detail = "the service answered " + (space == std::string_view::npos
                                                       ? std::to_string(answer.status)
                                                       : std::string(statusLine.substr(space + 1)));
  return net::Error{net::ErrorCode::HttpStatus, std::move(detail), std::move(answer)};
}

}  // namespace

net::ClientSettings ProgramClientSettings() {
  net::ClientSettings settings;
  settings.limits.maxBodyBytes = kProgramAnswerCeiling;
  settings.limits.total = kProgramAnswerDeadline;
  settings.agent = DefaultUserAgent;
  return settings;
}

ServiceSession::ServiceSession(Text serviceHost, Text serviceWwwHost, ClientMaker makeClient,
                               net::ClientSettings settings)
    : serviceHost_(std::move(serviceHost)),
      serviceWwwHost_(std::move(serviceWwwHost)),
      site_(SiteOf(serviceHost_, serviceWwwHost_)),
      makeClient_(std::move(makeClient)),
      settings_(std::move(settings)) {}

// A failed make leaves client_ null, so the next call tries again, and the failure comes back
// through the out parameter.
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

// Sends as the request routine does, with the cookies given; waits for a
// busy service and asks again where that is allowed. An answer whose
// status is not 2xx is a failure.
std::expected<net::Answer, net::Error> ServiceSession::Send(const Text& url, int method, const Text& form,
                                                            std::vector<net::Cookie> cookies,
                                                            const ServiceCall& call) {
  std::optional<net::Error> failure;
  net::HttpClient* client = Client(failure);
  if (!client) return std::unexpected(std::move(*failure));
  Text headers;
  CompleteHeaders(headers, url, Text());
  auto request = RoutineRequest(url, method, TextToBytes(form), headers, DefaultUserAgent, true);
  if (!request) return std::unexpected(net::Error{net::ErrorCode::BadRequest, std::move(request.error()), {}});
  request->cookies = std::move(cookies);
  request->site = site_;
  request->cancel = call.cancel;
  net::CancelToken uncancelled;
  // A call without a token waits on a local one that nothing cancels, so the busy wait runs its
  // full length.
  net::CancelToken& cancel = call.cancel ? *call.cancel : uncancelled;
  // retry counts the resends: with kBusyRetries at 2, a request is sent at most three times, and a
  // third busy answer, reaching retry 3, fails.
  for (int retry = 1;; ++retry) {
    net::Result result = client->Send(*request);
    // A transport failure is returned as it is, without asking again; only answers with a status
    // go on.
    if (!result || (result->status >= 200 && result->status < 300)) return result;
    const auto wait = BusyWaitOf(*result);
    // A POST may have done its work: it is never sent again.
    if (!wait || request->method == net::Method::Post || retry > kBusyRetries) {
      return std::unexpected(StatusFailure(std::move(*result)));
    }
    if (call.busy) call.busy(BusyWait{result->status, *wait, retry});
    if (!cancel.WaitFor(*wait)) return std::unexpected(net::Error{net::ErrorCode::Cancelled, "cancelled", {}});
  }
}

std::expected<Bytes, net::Error> ServiceSession::RefreshCaptcha(const ServiceCall& call) {
  std::uint64_t generation;
  {
    std::lock_guard jar(jarMutex_);
    // The jar is emptied and the generation raised before sending, so a resolution under way,
    // holding the old generation, cannot write its cookies over the new captcha's.
    jar_.Empty();
    generation = ++generation_;
  }
  auto answer = Send(ConcatText("http://", serviceWwwHost_, "/downcode.php"), 0, Text(), {}, call);
  if (!answer) return std::unexpected(std::move(answer.error()));
  {
    std::lock_guard jar(jarMutex_);
    // Only this answer's cookies go in, and only when no later refresh started meanwhile;
    // otherwise that refresh owns the jar.
    if (generation == generation_) jar_.Renew(CookiesSetBy(answer));
  }
  return Bytes(answer->body.begin(), answer->body.end());
}

std::expected<void, net::Error> ServiceSession::PreconnectVerification() {
  std::optional<net::Error> failure;
  net::HttpClient* client = Client(failure);
  if (!client) return std::unexpected(std::move(*failure));
  // The request is built only for its URL: nothing is sent, and the client opens the connection to
  // the bare host.
  auto request = RoutineRequest(ConcatText("http://", serviceHost_, "/"), 0, Bytes(), Text(), Text(), true);
  if (!request) return std::unexpected(net::Error{net::ErrorCode::BadRequest, std::move(request.error()), {}});
  return client->Preconnect(request->url);
}

void ServiceSession::Keep(const SiteCookies& jar, std::uint64_t generation) {
  std::lock_guard lock(jarMutex_);
  if (generation == generation_) jar_ = jar;
}

ResolutionOutcome ServiceSession::ResolveDownloadAddress(const Text& typedId, const Text& typedCode,
                                                         const ServiceCall& call) {
  if (auto missing = MissingInput(typedId, typedCode)) return *missing;
  const Text downloadId = DownloadIdFromInput(typedId, serviceHost_, serviceWwwHost_);
  const Text captchaCode = TrimBothEnds(typedCode);

  SiteCookies jar;
  std::uint64_t generation;
  {
    std::lock_guard lock(jarMutex_);
    // The jar is copied out and the lock released, so the requests below run without holding
    // jarMutex_.
    jar = jar_;
    generation = generation_;
  }
  auto verification =
      Send(ConcatText("http://", serviceHost_, "/downcode.php"), 1,
           ConcatText("action=yz&id=", FormEncoded(downloadId), "&code=", FormEncoded(captchaCode)),
           jar.ForRequest(), call);
  // Cookies are merged even from a failed verification, from whatever partial answer arrived, and
  // written back before the outcome is chosen.
  jar.Merge(CookiesSetBy(verification));
  Keep(jar, generation);
  if (!verification) return {ResolutionKind::Unreachable, Text(), std::move(verification.error())};
  // The code counts as accepted only when the body compares equal to "1"; any other body, an empty
  // one included, is a rejection.
  if (CompareText(BodyText(verification->body), "1") != 0) return {ResolutionKind::CodeRejected, Text(), {}};

  // The code is spent once accepted: a page that fails is not asked for
  // again, and the outcome says so.
  auto page = Send(ConcatText("http://", serviceHost_, "/dd.php?file_key=", downloadId, "&p=0"), 0, Text(),
                   jar.ForRequest(), call);
  jar.Merge(CookiesSetBy(page));
  Keep(jar, generation);
  if (!page) return {ResolutionKind::PageFailed, Text(), std::move(page.error())};

  const Text downloadPage = BodyText(page->body);
  // The address is the text between the "downs" link's href and its closing quote; an empty result
  // means the page holds no such link.
  const Text downloadAddress = TextBetween(downloadPage, "<a id=\"downs\" href=\"", "\">");
  if (CompareText(downloadAddress, "") != 0) return {ResolutionKind::Address, downloadAddress, {}};
  // A page without the link is returned whole, so the caller can show what the service said
  // instead.
  return {ResolutionKind::PageWithoutAddress, downloadPage, {}};
}

void ServiceSession::CloseIdleConnections() {
  std::lock_guard lock(clientMutex_);
  if (client_) client_->CloseIdleConnections();
}

Text ServiceSession::CookieJar() const {
  std::lock_guard jar(jarMutex_);
  return jar_.Items();
}

std::vector<net::Cookie> ServiceSession::CookiesForDownload(std::string_view url) const {
  const auto parts = net::ReadUrl(url);
  // An address that does not parse or lies off the service's hosts gets no cookies, and is read
  // before the lock is taken.
  if (!parts || !net::OnSite(*parts, site_)) return {};
  std::lock_guard jar(jarMutex_);
  return jar_.ForRequest();
}

std::expected<std::unique_ptr<net::HttpClient>, net::Error> ServiceSession::MakeDownloadClient() const {
  net::ClientSettings settings = settings_;
  // Both limits are zeroed so that this client goes without the ceiling and deadline the session's
  // own has.
  settings.limits.total = std::chrono::milliseconds(0);
  settings.limits.maxBodyBytes = 0;
  // What a download sends unless it names another: the service's requests
  // name this one.
  settings.agent = DefaultUserAgent;
  return makeClient_(std::move(settings));
}

std::optional<ResolutionOutcome> MissingInput(const Text& downloadId, const Text& captchaCode) {
  // The ID is tested through IdBoxLine and the code after trimming; the ID comes first, so with
  // both missing the outcome is NoDownloadId.
  if (CompareText(IdBoxLine(downloadId), "") == 0) return ResolutionOutcome{ResolutionKind::NoDownloadId, Text(), {}};
  if (CompareText(TrimBothEnds(captchaCode), "") == 0) {
    return ResolutionOutcome{ResolutionKind::NoCaptchaCode, Text(), {}};
  }
  return std::nullopt;
}

}  // namespace kavoro
