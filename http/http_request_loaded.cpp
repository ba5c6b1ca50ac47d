// HttpRequest and its companions for the program: they load the network
// module on first use, on the thread that first needs it, and forward to it.
// A module that cannot be loaded fails each request with the loader's reason.

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <mutex>
#include <string>

#include "http/http_request.h"
#include "http/network_module.h"

namespace {

thread_local std::size_t answerCeiling = 0;

std::once_flag loadOnce;
std::atomic<const NetworkCalls*> loadedCalls{nullptr};
std::string loadFailure;

// Beside the program, at the place the install gives it relative to the
// program's folder.
std::string ModulePath() {
  char self[PATH_MAX];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return KAVORO_NETWORK_MODULE;
  std::string path(self, static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1) + KAVORO_NETWORK_MODULE;
}

const NetworkCalls* Calls() {
  std::call_once(loadOnce, [] {
    // Never closed: the module's own thread closes idle connections.
    void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      loadFailure = std::string("cannot load the network layer: ") + dlerror();
      return;
    }
    using Entry = const NetworkCalls* (*)();
    auto entry = reinterpret_cast<Entry>(dlsym(module, kNetworkCallsSymbol));
    if (!entry) {
      loadFailure = std::string("cannot load the network layer: ") + dlerror();
      return;
    }
    loadedCalls = entry();
  });
  return loadedCalls;
}

}  // namespace

Bytes HttpRequest(const Text& url, int method, const Text& postText, OptionalRef<Text> cookies,
                  OptionalRef<Text> newCookies, OptionalRef<Text> extraHeaders, OptionalRef<Text> location,
                  int noRedirect, OptionalRef<Bytes> postBytes, const std::optional<Text>& proxy,
                  OptionalRef<Text> rawHeaders) {
  const NetworkCalls* calls = Calls();
  if (!calls) return Bytes();
  return calls->request(answerCeiling, url, method, postText, cookies, newCookies, extraHeaders, location, noRedirect,
                        postBytes, proxy, rawHeaders);
}

bool HttpPreconnect(const Text& url) {
  const NetworkCalls* calls = Calls();
  return calls && calls->preconnect(url);
}

void HttpCloseIdleConnections() {
  // A module not loaded has no connection to close.
  if (const NetworkCalls* calls = loadedCalls) calls->closeIdleConnections();
}

std::string HttpRequestLastError() {
  const NetworkCalls* calls = Calls();
  return calls ? calls->lastError() : loadFailure;
}

AnswerCeiling::AnswerCeiling(std::size_t maxBytes) : previous_(answerCeiling) { answerCeiling = maxBytes; }

AnswerCeiling::~AnswerCeiling() { answerCeiling = previous_; }
