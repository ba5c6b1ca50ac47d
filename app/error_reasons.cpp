/*
 * Joins the error's short reason and, when present, its detail on a line below.
 */
#include "app/error_reasons.h"

namespace kavoro {

Text ReasonText(const net::Error& error) {
  if (error.detail.empty()) return ShortReason(error.code);
  return ConcatText(ShortReason(error.code), "\r\n", Text(error.detail));
}

}  // namespace kavoro
