#pragma once
// Why a form could not be loaded: a code that decides, the control it names
// (its GBK form name, empty when the fault is the window's), and a text that
// explains.

#include <string>

namespace kavoro {

enum class FormErrorCode {
  BadWindow,      // no name, no size, a function key outside F1 to F12
  BadControl,     // no name, a negative size, a name used twice
  UnknownName,    // events, a caption or a handle name no control of the form
  WrongKind,      // a caption that is no label, a handle of another kind
  WindowSystem,   // the toolkit could not create the window
};

struct FormError {
  FormErrorCode code;
  std::string control;
  std::string detail;  // UTF-8, for the developer; names the control
};

}  // namespace kavoro
