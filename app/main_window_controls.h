#pragma once
// The form names of MainWindow's controls, by role. The names are GBK, so
// this header belongs to code compiled with GBK literals.

#include <string_view>

namespace kavoro::main_window {

inline constexpr std::string_view kWindowName = "MainWindow";

inline constexpr std::string_view kSignatureLabel = "标签4";
inline constexpr std::string_view kHelpLabel = "标签3";
inline constexpr std::string_view kDownloadIdCaption = "标签2";
inline constexpr std::string_view kDownloadIdBox = "编辑框3";
inline constexpr std::string_view kAddressBox = "编辑框2";
inline constexpr std::string_view kRefreshLabel = "标签1";
inline constexpr std::string_view kCaptchaCodeBox = "编辑框1";
inline constexpr std::string_view kCaptchaPictureBox = "图片框1";
inline constexpr std::string_view kResolveButton = "按钮1";
// Beside the address, and the download's row below it.
inline constexpr std::string_view kCopyButton = "按钮2";
inline constexpr std::string_view kOpenButton = "按钮3";
inline constexpr std::string_view kDownloadButton = "按钮4";
inline constexpr std::string_view kDownloadProgressBar = "进度条1";
inline constexpr std::string_view kCancelButton = "按钮5";
inline constexpr std::string_view kDownloadStatusLabel = "标签5";

}  // namespace kavoro::main_window
