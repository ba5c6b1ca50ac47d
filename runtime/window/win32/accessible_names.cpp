/*
 * Names controls for screen readers through the Windows accessibility property service. It sets a
 * window's name, its description and, for a picture, the graphic role. The service is made once at
 * construction; if that fails, Annotate and Forget do nothing. An empty name or description leaves
 * that property as it was. Forget clears all three properties that Annotate can set, which
 * kAnnotated lists.
 */
#include <initguid.h>  // the service's class and property IDs, defined here

#include "runtime/window/win32/accessible_names.h"

#include <objbase.h>
#include <oleacc.h>

#include <string>

namespace kavoro {

namespace {

// The same three properties that Annotate sets, and that Forget clears together.
const MSAAPROPID kAnnotated[] = {PROPID_ACC_NAME, PROPID_ACC_DESCRIPTION, PROPID_ACC_ROLE};

}  // namespace

AccessibleNames::AccessibleNames() {
  void* service = nullptr;
  if (SUCCEEDED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                 &service))) {
    service_ = static_cast<IAccPropServices*>(service);
  }
}

AccessibleNames::~AccessibleNames() {
  if (service_) service_->Release();
}

void AccessibleNames::Annotate(HWND control, std::wstring_view name, std::wstring_view description, bool picture) {
  if (!service_) return;
  if (!name.empty()) {
    // The view need not end in a null character, so a terminated copy is made; it lasts until the
    // end of the call.
    service_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_NAME, std::wstring(name).c_str());
  }
  if (!description.empty()) {
    service_->SetHwndPropStr(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_DESCRIPTION,
                             std::wstring(description).c_str());
  }
  if (picture) {
    VARIANT role;
    VariantInit(&role);
    role.vt = VT_I4;
    role.lVal = ROLE_SYSTEM_GRAPHIC;
    service_->SetHwndProp(control, OBJID_CLIENT, CHILDID_SELF, PROPID_ACC_ROLE, role);
  }
}

void AccessibleNames::Forget(HWND control) {
  if (service_) {
    // Clears all three, including any that were never set on this control.
    service_->ClearHwndProps(control, OBJID_CLIENT, CHILDID_SELF, kAnnotated, std::size(kAnnotated));
  }
}

}  // namespace kavoro
