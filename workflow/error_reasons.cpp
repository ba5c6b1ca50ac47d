/*
 * Puts the network client's failures into short text in the user's language. The code overload
 * maps each code to its words. The Error overload adds the HTTP status for an error status.
 * BusyWaitText tells the status of a busy service, the wait in seconds and the retry number.
 */
#include "workflow/error_reasons.h"

#include <string>


namespace kavoro {

Text ShortReason(net::ErrorCode code) {
  using net::ErrorCode;
  switch (code) {
    case ErrorCode::BadRequest: return "请求无效";
    case ErrorCode::NameNotFound: return "找不到主机";
    case ErrorCode::Refused: return "连接被拒绝";
    case ErrorCode::Unreachable: return "无法连接到服务器";
    case ErrorCode::ConnectTimeout: return "连接超时";
    case ErrorCode::IdleTimeout: return "服务长时间没有应答";
    case ErrorCode::TotalTimeout:
      // The deadline's count goes in as the number of seconds.
      return ConcatText({"超时：服务在 ", std::to_string(kProgramAnswerDeadline.count()), " 秒内没有完成应答"});
    case ErrorCode::Reset: return "连接中断";
    case ErrorCode::Tls: return "TLS 证书无效或安全连接失败";
    case ErrorCode::TooLarge: return "应答过大";
    case ErrorCode::BadAnswer: return "服务的应答无效";
    case ErrorCode::WriteFailed: return "无法写入数据";
    case ErrorCode::Cancelled: return "已取消";
    case ErrorCode::NetworkMissing: return "找不到网络模块";
    case ErrorCode::OutOfMemory: return "内存不足";
    case ErrorCode::TooManyRedirects: return "重定向次数过多";
    case ErrorCode::NoNetwork: return "没有网络";
    case ErrorCode::Internal: return "网络组件内部错误";
    case ErrorCode::HttpStatus: return "服务返回错误状态";
  }
  // A code the switch does not name gets the unknown-error text.
  return "未知错误";
}

Text ShortReason(const net::Error& error) {
  if (error.code != net::ErrorCode::HttpStatus) return ShortReason(error.code);
  // Only an HttpStatus error has its status added, taken from error.partial.
  return ConcatText({ShortReason(error.code).View(), " ", std::to_string(error.partial.status)});
}

Text BusyWaitText(const BusyWait& wait) {
  return ConcatText({"服务繁忙（", std::to_string(wait.status), "），", std::to_string(wait.wait.count()), " 秒后重试（第 ",
                     std::to_string(wait.retry), " 次）"});
}

}  // namespace kavoro
