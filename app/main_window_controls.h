#pragma once
// The controls of MainWindow as the control services address them: by
// role in the code, by their form names in the form. The names are GBK, so
// this header belongs to code compiled with GBK literals.

#include "runtime/window/form.h"

namespace kavoro {

inline constexpr char kMainWindowName[] = "MainWindow";

inline constexpr Control signatureLabel{kMainWindowName, "标签4"};
inline constexpr Control helpLabel{kMainWindowName, "标签3"};
inline constexpr Control downloadIdCaption{kMainWindowName, "标签2"};
inline constexpr Control downloadIdBox{kMainWindowName, "编辑框3"};
inline constexpr Control addressBox{kMainWindowName, "编辑框2"};
inline constexpr Control refreshLabel{kMainWindowName, "标签1"};
inline constexpr Control captchaCodeBox{kMainWindowName, "编辑框1"};
inline constexpr Control captchaPictureBox{kMainWindowName, "图片框1"};
inline constexpr Control resolveButton{kMainWindowName, "按钮1"};
// Beside the address, and the download's row below it.
inline constexpr Control copyButton{kMainWindowName, "按钮2"};
inline constexpr Control openButton{kMainWindowName, "按钮3"};
inline constexpr Control downloadButton{kMainWindowName, "按钮4"};
inline constexpr Control downloadProgressBar{kMainWindowName, "进度条1"};
inline constexpr Control cancelButton{kMainWindowName, "按钮5"};
inline constexpr Control downloadStatusLabel{kMainWindowName, "标签5"};

}  // namespace kavoro
