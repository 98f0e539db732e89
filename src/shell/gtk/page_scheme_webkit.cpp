// Each request answered from the test host's extra pages or the asset table, copied into
// a response of WebKit's.
#include "shell/gtk/page_scheme_webkit.hpp"

#include <libsoup/soup.h>

#include <optional>
#include <string>
#include <utility>

#include "shell/main_thread.hpp"
#include "shell/page_scheme.hpp"

namespace varaza::shell {
namespace {

std::optional<PageAnswer> extra_page(std::string_view path) {
  for (const ExtraPage& page : shell_profile().extra_pages) {
    if (page.key == path)
      return PageAnswer{page.key, std::string(page.html), "text/html; charset=utf-8", {}};
  }
  return std::nullopt;
}

void serve_page_file(WebKitURISchemeRequest* request, gpointer data) {
  expect_main_thread();
  const auto& state = *static_cast<const ShellState*>(data);
  const char* path = webkit_uri_scheme_request_get_path(request);
  auto answer = extra_page(path);
  if (!answer) answer = answer_page_request(state.context, path);
  if (!answer) {
    glib::GErrorPtr error(
        g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page file"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  const auto size = static_cast<gint64>(answer->body.size());
  auto* owned = new std::string(std::move(answer->body));
  const glib::GBytesPtr body(g_bytes_new_with_free_func(
      owned->data(), owned->size(), [](gpointer text) { delete static_cast<std::string*>(text); },
      owned));
  glib::GObjectPtr<GInputStream> stream(g_memory_input_stream_new_from_bytes(body.get()));
  glib::GObjectPtr<WebKitURISchemeResponse> response(
      webkit_uri_scheme_response_new(stream.get(), size));
  webkit_uri_scheme_response_set_status(response.get(), 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response.get(), answer->content_type.c_str());
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // WebKit quirk: once a response carries headers of its own, the content type set above
  // is dropped (and a script or style sheet then refused); so it goes into the headers too.
  soup_message_headers_replace(headers, "Content-Type", answer->content_type.c_str());
  if (answer->content_security_policy) {
    soup_message_headers_replace(headers, "Content-Security-Policy",
                                 answer->content_security_policy->c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);  // takes the headers
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

}  // namespace

void register_page_scheme(WebKitWebContext* context, const ShellState& state) {
  const std::string scheme(kPageScheme);
  webkit_web_context_register_uri_scheme(context, scheme.c_str(), serve_page_file,
                                         const_cast<ShellState*>(&state), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
}

}  // namespace varaza::shell
