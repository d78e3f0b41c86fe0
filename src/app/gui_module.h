#pragma once
// The window layer lives in a module of its own (libquillory_gui.so, Qt),
// loaded only when the program has a display and needs it: the headless
// modes start without paying for Qt's libraries.
//
// LoadGuiModule finds the module beside the program (Quillory/lib/) and
// answers nullptr when it is missing or will not load; callers then fall back
// to standard error. Thread-safe; the module stays loaded until exit.

#include <string>

#include "platform/env.h"

extern "C" {
// Shows a message box; kind 0 = OK, 1 = Yes/No. Answer 0 = OK, 1 = Yes, 2 = No.
// autoCloseMs > 0 closes the box with its default answer after that time
// (for tests); 0 waits for the user.
typedef int (*QuilloryGuiShowMessageFn)(const char* text, int kind, int autoCloseMs);
}

namespace quillory {

struct GuiModule {
  QuilloryGuiShowMessageFn showMessage = nullptr;
};

// The module at modulePath, or the one beside the running program when empty.
const GuiModule* LoadGuiModule(Env& env, const std::string& modulePath = {});

// True when a display is there to show windows on (DISPLAY or WAYLAND_DISPLAY).
bool HasDisplay(Env& env);

// Makes DefaultEnv()'s message boxes real Qt message boxes when there is a
// display and the module loads.
void InstallGuiMessagePresenter(Env& env);

}  // namespace quillory
