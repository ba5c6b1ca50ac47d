/*
 * Starts a download of a resolved address with a fresh client from the session, the session's
 * cookies for that address and its site list, reporting progress and heeding the caller's cancel
 * token.
 */
#include "workflow/session_download.h"

namespace kavoro {

std::expected<DownloadDone, DownloadError> DownloadWithSession(const ServiceSession& session, const std::string& url,
                                                               const std::string& folder,
                                                               std::function<void(const DownloadProgress&)> progress,
                                                               net::CancelToken& cancel) {
  auto client = session.MakeDownloadClient();
  // A client that cannot be made is told as a Network download error, carrying the client's error
  // code and detail.
  if (!client) {
    DownloadError error;
    error.code = DownloadErrorCode::Network;
    error.detail = client.error().detail;
    error.netCode = client.error().code;
    return std::unexpected(std::move(error));
  }
  DownloadOptions options;
  options.url = url;
  options.cookies = session.CookiesForDownload(url);
  options.site = session.Site();
  options.folder = folder;
  options.progress = std::move(progress);
  options.cancel = &cancel;
  return Download(**client, options);
}

}  // namespace kavoro
