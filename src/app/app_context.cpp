#include "app/app_context.hpp"

#include "app/permissions.hpp"

#include <stdexcept>

namespace varaza {
namespace {

shell::SemanticVersion version_of(const char* text) {
  auto version = shell::parse_semantic_version(text);
  if (!version) throw std::logic_error("the built-in version is not a semantic version");
  return *version;
}

}  // namespace

shell::AppContext build_app_context() {
  shell::AppContext context;
  context.identity = {
      .product_name = "Varaza",
      .version = version_of(VARAZA_APP_VERSION),
      .identifier = VARAZA_IDENTIFIER,
  };
  // Everything else is the toolkit's default: no position, no size limits, resizable,
  // decorated, in the task bar. WebKitGTK binds no zoom keys, so the page cannot be zoomed
  // from the keyboard.
  context.window = {
      .label = "main",
      .title = "Varaza",
      .url = "index.html",
      .width = 800,
      .height = 600,
  };
  context.csp = shell::ContentSecurityPolicy{
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
      {"connect-src", {"'self'"}},
  };
  context.assets = page_assets();
  context.access = resolved_access_list();
  context.window_icon = page_window_icon_rgba();
#ifdef VARAZA_DEV_SERVER_URL
  context.dev_server_url = VARAZA_DEV_SERVER_URL;
#endif
  return context;
}

}  // namespace varaza
