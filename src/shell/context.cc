/*
 * Fills one AppContext from the build constants, the served policy and the caller's bridge script,
 * leaving the window settings at their defaults.
 */
#include "shell/context.h"

#include "build_config.h"
#include "shell/assets.h"

namespace qn::shell {

AppContext generate_context(std::string bridge_script) {
  AppContext c;
  c.product_name = build::product_name;
  c.package_name = build::package_name;
  c.version = build::version;
  c.identifier = build::app_identifier;
  c.policy = assets::served_policy();
  c.bridge_script = std::move(bridge_script);
  return c;
}

}  // namespace qn::shell
