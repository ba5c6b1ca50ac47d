/*
 * Builds the download-ID help, putting the service host into its example page address.
 */
#include "app/help_text.h"

namespace kavoro {

Text HelpText(const Text& serviceHost) {
  return ConcatText({"下载ID：\r\n  假如kavoro网盘页面的地址是", "http://", serviceHost.View(),
                     "/file/aeea4f9608859d09.html", "\r\n那么下载ID就为 aeea4f9608859d09"});
}

}  // namespace kavoro
