#include "app/gui_module.h"

#include <gtest/gtest.h>

#include "testing/fake_env.h"

namespace quillory {
namespace {

TEST(GuiModule, ShowsARealMessageBoxOffscreen) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  FakeEnv env;
  const GuiModule* module = LoadGuiModule(env, QUILLORY_GUI_MODULE);
  ASSERT_NE(module, nullptr);
  // Closed by its timer with the default answer: OK, and No for a question.
  EXPECT_EQ(module->showMessage("In order to search ...", 0, 50), 0);
  EXPECT_EQ(module->showMessage("Are you sure?", 1, 50), 2);
}

TEST(GuiModule, DisplayIsRecognisedFromTheEnvironment) {
  FakeEnv env;
  EXPECT_FALSE(HasDisplay(env));
  env.variables["DISPLAY"] = ":0";
  EXPECT_TRUE(HasDisplay(env));
}

}  // namespace
}  // namespace quillory
