// quillory: the window, the unattended indexing pass (-i), or a search for
// other programs (Query="..." Output_File="...").

#include "app/command_line_modes.h"
#include "app/gui_module.h"
#include "app/quillory_app.h"
#include "platform/automation.h"
#include "platform/env.h"
#include "servers/stand_in_servers.h"

int main(int argc, char** argv) {
  using namespace quillory;
  const std::string commandLine = CommandLineFromArguments(argc, argv);
  Env& env = DefaultEnv();
  CAutomationRegistry registry;
  RegisterStandInServers(registry, env);
  // The unattended pass never waits for a user: its messages go to standard error.
  if (ChooseRunMode(commandLine) != RunMode::kUnattendedIndexing) InstallGuiMessagePresenter(env);
  CQuilloryApp app(env, registry);
  app.InitInstance(commandLine);
  return app.ExitCode();
}
