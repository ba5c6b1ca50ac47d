#pragma once
// A download of an address that a session resolved, started alike by both
// programs: a client made as the session's own (its proxies, none of its
// answer limits), and the session's cookies for that address.

#include <expected>
#include <functional>
#include <string>

#include "inet/http_client.h"
#include "workflow/download.h"
#include "workflow/service_session.h"

namespace kavoro {

// Downloads `url` into `folder`, on the calling thread, until it ends or
// `cancel` is cancelled. A client that cannot be made is a network failure.
std::expected<DownloadDone, DownloadError> DownloadWithSession(const ServiceSession& session, const std::string& url,
                                                               const std::string& folder,
                                                               std::function<void(const DownloadProgress&)> progress,
                                                               net::CancelToken& cancel);

}  // namespace kavoro
