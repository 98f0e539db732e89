#include "app/app_context.hpp"

namespace varaza {

shell::AppContext build_app_context() {
  shell::AppContext context;
  context.identity = {
      .product_name = "Varaza",
      .version = VARAZA_APP_VERSION,
      .identifier = "com.dezizod.varaza",
  };
  context.window = {
      .label = "main",
      .title = "Varaza",
      .url = "index.html",
      .width = 800,
      .height = 600,
      .resizable = true,
  };
  context.csp = shell::ContentSecurityPolicy{
      {"default-src", {"'self'"}},
      {"img-src", {"'self'", "data:"}},
      {"style-src", {"'self'", "'unsafe-inline'"}},
      {"script-src", {"'self'"}},
      {"connect-src", {"'self'"}},
  };
  context.assets.entries = page_assets();
  return context;
}

}  // namespace varaza
