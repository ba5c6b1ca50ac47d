#include <algorithm>
#include <climits>
#include <mutex>

#include "inet/handle_table.h"
#include "inet/inet.h"

bool InetReserveBody(InetHandle request, std::vector<std::uint8_t>& body, std::size_t atMost) {
  auto object = FindHandle(request, InetKind::kRequest, "InetReserveBody");
  if (!object) return false;
  std::lock_guard lock(object->mutex);
  std::int64_t length = object->exchange ? object->exchange->ContentLength() : -1;
  // Byte sequences count their bytes in an int; a longer body is a lie.
  if (length <= 0 || length > INT_MAX) return false;
  body.reserve(body.size() + std::min(static_cast<std::size_t>(length), atMost));
  return true;
}
