#include "servers/stand_in_servers.h"

#include "servers/office_servers.h"

namespace quillory {

void RegisterStandInServers(CAutomationRegistry& registry, Env& env) {
  RegisterStandInServers(registry, env, StandInServerOptions{});
}

void RegisterStandInServers(CAutomationRegistry& registry, Env& env,
                            const StandInServerOptions& options) {
  // The options are copied once into a shared const block, so every object any server creates
  // later reads the same values, even after the caller's options are gone.
  auto shared = std::make_shared<const StandInServerOptions>(options);
  auto created = [](std::shared_ptr<IDispatchObject> object) {
    CreateOutcome outcome;
    outcome.status = S_OK_;
    outcome.object = std::move(object);
    return outcome;
  };
  registry.Register("Word.Application", [&env, shared, created] {
    return created(CreateWordApplication(env, shared));
  });
  registry.Register("Excel.Application", [&env, shared, created] {
    return created(CreateExcelApplication(env, shared));
  });
  registry.Register("Powerpoint.Application", [&env, shared, created] {
    return created(CreatePowerPointApplication(env, shared));
  });
}

}  // namespace quillory
