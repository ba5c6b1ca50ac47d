#pragma once

namespace kavoro {
// The service's two default host names: the bare host, which verifies codes
// and serves download pages, and the www host, which serves the captcha. A
// host may carry a port. The program links the definitions generated from
// the CMake options SERVICE_HOST and SERVICE_WWW_HOST; its command line can
// replace them for one run.

extern const char ServiceHost[];
extern const char ServiceWwwHost[];

}  // namespace kavoro
