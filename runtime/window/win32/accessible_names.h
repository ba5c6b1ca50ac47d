#pragma once
// What screen readers say of a control beyond its own text and its label:
// the plan's name and description, given to the system's annotation
// service (IAccPropServices), which the standard accessible objects of
// Win32 controls consult. Where the system has no such service, a control
// keeps what its class tells.

#include "runtime/window/win32/windows_api.h"

#include <string_view>

struct IAccPropServices;

namespace kavoro {

class AccessibleNames {
 public:
  // On a thread where COM is started.
  AccessibleNames();
  ~AccessibleNames();
  AccessibleNames(const AccessibleNames&) = delete;
  AccessibleNames& operator=(const AccessibleNames&) = delete;

  // Empty texts add nothing; a picture is announced as a graphic.
  void Annotate(HWND control, std::wstring_view name, std::wstring_view description, bool picture);
  // Before the control goes.
  void Forget(HWND control);

 private:
  IAccPropServices* service_ = nullptr;
};

}  // namespace kavoro
