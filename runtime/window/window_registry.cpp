/*
 * A register shared by all threads, kept in globals guarded by one mutex: the loaded windows with
 * their controls, the names of forms whose windows were deregistered, and whether ReleaseWindows
 * has run. Lookups go by form name and return the first match. WithControl decides, from those
 * names and that flag, whether a missing window is an error or is quietly ignored on a thread
 * other than the window's.
 */
#include "runtime/window/window_registry.h"

#include <algorithm>
#include <mutex>
#include <set>
#include <string>

#include "runtime/window/window_errors.h"
#include "runtime/window/window_thread.h"

namespace kavoro {

namespace {

std::mutex registryMutex;
std::vector<LoadedWindow> loaded;
// Names are added on deregistration and never taken out.
std::set<std::string, std::less<>> closed;
bool released = false;

}  // namespace

bool IsWindowLoaded(std::string_view name) {
  std::lock_guard lock(registryMutex);
  // Linear search; the first window with that form name counts.
  return std::any_of(loaded.begin(), loaded.end(), [&](const LoadedWindow& w) { return w.form->name == name; });
}

void RegisterWindow(LoadedWindow window) {
  std::lock_guard lock(registryMutex);
  loaded.push_back(std::move(window));
}

bool AnyWindowLoaded() {
  std::lock_guard lock(registryMutex);
  return !loaded.empty();
}

FormWindow* LoadedFormWindow(std::string_view name) {
  std::lock_guard lock(registryMutex);
  auto it = std::find_if(loaded.begin(), loaded.end(), [&](const LoadedWindow& w) { return w.form->name == name; });
  return it == loaded.end() ? nullptr : it->window;
}

void DeregisterWindow(const FormWindow* window) {
  std::lock_guard lock(registryMutex);
  auto it = std::find_if(loaded.begin(), loaded.end(), [&](const LoadedWindow& w) { return w.window == window; });
  if (it == loaded.end()) return;
  // Remembered so that later control services from other threads do nothing rather than raise an
  // error.
  closed.emplace(it->form->name);
  loaded.erase(it);
}

std::vector<FormWindow*> ReleaseWindows() {
  std::lock_guard lock(registryMutex);
  // Set for good; released windows are not added to closed, as this flag covers them.
  released = true;
  std::vector<FormWindow*> windows;
  for (auto& w : loaded) windows.push_back(w.window);
  loaded.clear();
  return windows;
}

void WithControl(const Control& control, const std::function<void(const std::shared_ptr<ControlEntry>&)>& action) {
  {
    std::lock_guard lock(registryMutex);
    auto window = std::find_if(loaded.begin(), loaded.end(),
                               [&](const LoadedWindow& w) { return w.form->name == control.window; });
    if (window != loaded.end()) {
      auto entry = std::find_if(window->controls.begin(), window->controls.end(),
                                [&](const auto& c) { return c->Form().name == control.name; });
      if (entry != window->controls.end()) {
        // The action runs while registryMutex is held, so it must not call back into these
        // functions; std::mutex is not recursive.
        action(*entry);
        return;
      }
    } else if (!IsWindowThread() && (released || closed.count(control.window) > 0)) {
      return;
    }
  }
  // Raised after the lock has been released at the end of the block above.
  RaiseWindowNotLoaded();
}

}  // namespace kavoro
