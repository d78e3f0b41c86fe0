/*
 * Loads the window module on demand and routes message boxes through it. LoadGuiModule tries once
 * per process, under a mutex, and keeps the result in statics, so the first call's modulePath
 * decides for every later call. InstallGuiMessagePresenter sets a presenter only when a display
 * exists. The presenter loads the module on the first message and, if loading fails, removes
 * itself and falls back to env.
 */
#include "app/gui_module.h"

#include <dlfcn.h>

#include <mutex>

namespace quillory {

namespace {

// Maps the module's answer codes; 0 and any unknown code become kOk.
MessageBoxAnswer ToAnswer(int answer) {
  switch (answer) {
    case 1:
      return MessageBoxAnswer::kYes;
    case 2:
      return MessageBoxAnswer::kNo;
    default:
      return MessageBoxAnswer::kOk;
  }
}

std::string DefaultModulePath(Env& env) {
  std::string exe = env.ExecutablePath();
  size_t slash = exe.find_last_of('/');
  // With no slash in the executable path, the result is empty and nothing is loaded.
  if (slash == std::string::npos) return {};
  return exe.substr(0, slash) + "/lib/libquillory_gui.so";
}

}  // namespace

const GuiModule* LoadGuiModule(Env& env, const std::string& modulePath) {
  static std::mutex mutex;
  static GuiModule module;
  static bool tried = false;
  std::lock_guard<std::mutex> lock(mutex);
  if (!tried) {
    tried = true;
    std::string path = modulePath.empty() ? DefaultModulePath(env) : modulePath;
    // Only an absolute path: the module is never searched for elsewhere.
    if (!path.empty() && path.front() == '/') {
      if (void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        module.showMessage =
            reinterpret_cast<QuilloryGuiShowMessageFn>(::dlsym(handle, "QuilloryGuiShowMessage"));
      }
    }
  }
  // Returns nullptr when dlopen or the symbol lookup failed; the handle is never closed.
  return module.showMessage ? &module : nullptr;
}

bool HasDisplay(Env& env) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    std::optional<std::string> value = env.GetVariable(name);
    if (value && !value->empty()) return true;
  }
  return false;
}

void InstallGuiMessagePresenter(Env& env) {
  if (!HasDisplay(env)) return;
  // The presenter keeps a pointer to env, so env must outlive it.
  Env* borrowed = &env;
  SetMessagePresenter([borrowed](std::string_view text, MessageBoxKind kind) {
    const GuiModule* module = LoadGuiModule(*borrowed);
    if (!module) {
      SetMessagePresenter(nullptr);  // no window layer: standard error from now on
      return borrowed->ShowMessage(text, kind);
    }
    return ToAnswer(
        module->showMessage(std::string(text).c_str(), kind == MessageBoxKind::kYesNo ? 1 : 0, 0));
  });
}

}  // namespace quillory
