// The command channel: the page posts {cmd, args} to a script-message handler with reply
// and awaits the answer, an envelope {"ok": value} or {"err": value}.
#include "shell/gtk/command_channel.hpp"

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>

#include "commands/dispatcher.hpp"
#include "shell/access.hpp"
#include "shell/gtk/shell_state.hpp"
#include "shell/main_thread.hpp"
#include "shell/page_scheme.hpp"

namespace varaza::shell {
namespace {

constexpr char kChannelName[] = "varaza";

// WebKit quirk: a message whose handler never replies resolves the page's promise with
// `undefined`, as if it had succeeded. Every reply therefore goes through a Reply, which
// answers exactly once and rejects the call itself if it is dropped unanswered.
class PendingScriptReply {
 public:
  PendingScriptReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)),
        context_(JSC_CONTEXT(g_object_ref(context))) {}

  // Main thread only; releases the WebKit objects here rather than on whichever thread
  // drops the last copy of the sink.
  void answer(bool fulfilled, const std::string& json) {
    expect_main_thread();
    auto reply = std::move(reply_);
    auto context = std::move(context_);
    const std::string envelope = std::string(fulfilled ? "{\"ok\":" : "{\"err\":") + json + "}";
    glib::GObjectPtr<JSCValue> value(jsc_value_new_from_json(context.get(), envelope.c_str()));
    if (value) {
      webkit_script_message_reply_return_value(reply.get(), value.get());
    } else {
      webkit_script_message_reply_return_error_message(reply.get(), "the answer is not JSON");
    }
  }

 private:
  glib::OwnedBy<WebKitScriptMessageReply, webkit_script_message_reply_unref> reply_;
  glib::GObjectPtr<JSCContext> context_;
};

// The Reply handed to the dispatcher: answers may come from any thread and always cross
// to the main thread, queued behind the events emitted before them.
runtime::Reply reply_through_main_thread(JSCValue* message,
                                         WebKitScriptMessageReply* script_reply) {
  auto pending = std::make_shared<PendingScriptReply>(script_reply, jsc_value_get_context(message));
  return runtime::Reply([pending](bool fulfilled, std::string json) {
    post_to_main(
        [pending, fulfilled, json = std::move(json)] { pending->answer(fulfilled, json); });
  });
}

struct Message {
  std::string name;
  std::string args_json;
};

std::optional<Message> read_message(JSCValue* message) {
  if (!jsc_value_is_object(message)) return std::nullopt;
  glib::GObjectPtr<JSCValue> name(jsc_value_object_get_property(message, "cmd"));
  if (!jsc_value_is_string(name.get())) return std::nullopt;
  glib::GCharPtr name_text(jsc_value_to_string(name.get()));
  Message read{name_text.get(), "{}"};
  glib::GObjectPtr<JSCValue> args(jsc_value_object_get_property(message, "args"));
  if (!jsc_value_is_undefined(args.get())) {
    glib::GCharPtr args_text(jsc_value_to_json(args.get(), 0));
    if (args_text) read.args_json = args_text.get();
  }
  return read;
}

// Navigation away from the page's origin is refused, so the shown address tells whether
// the caller is one of the application's own pages.
bool from_own_page(const ShellState& state) {
  const char* uri = webkit_web_view_get_uri(state.view);
  return uri && state.is_own_page(uri);
}

// The one window and its one view share the window's label.
Caller caller_of(const ShellState& state) {
  return {from_own_page(state), state.context.window.label, state.context.window.label};
}

// The arguments with `serverUrl`, where they carry one, replaced by `url`.
std::string with_server_url(const std::string& args_json, const std::string& url) {
  auto args = nlohmann::json::parse(args_json, nullptr, false);
  if (!args.is_object() || !args.contains("serverUrl")) return args_json;
  args["serverUrl"] = url;
  return args.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A plug-in command goes to its plug-in, any other name to the handler; whatever nobody
// handles is answered with the not-found text.
void route(ShellState& state, CommandCall call) {
  expect_main_thread();
  constexpr std::string_view plugin_prefix = "plugin:";
  const std::string_view key = call.name;
  if (key.starts_with(plugin_prefix)) {
    // "plugin:<plugin>|<command>", granted by the access check already. Copies: a plug-in
    // may move the call away while it handles it.
    const std::string rest(key.substr(plugin_prefix.size()));
    const std::size_t bar = rest.find('|');
    if (bar != std::string::npos) {
      const std::string plugin_name = rest.substr(0, bar);
      const std::string command = rest.substr(bar + 1);
      for (auto& plugin : state.plugins) {
        if (plugin->name() == plugin_name && plugin->handle(command, call)) return;
      }
    }
    call.reply.reject_text(call.name + " is not supported");
    return;
  } else {
    const std::string& service_url = shell_profile().service_url_override;
    if (!service_url.empty()) call.args_json = with_server_url(call.args_json, service_url);
    if (state.handler(call) || dispatch_with(shell_profile().extra_commands, call)) return;
  }
  call.reply.reject_text(command_not_found_text(call.name));
}

gboolean on_command_message(WebKitUserContentManager*, JSCValue* message,
                            WebKitScriptMessageReply* script_reply, gpointer data) {
  auto& state = *static_cast<ShellState*>(data);
  runtime::Reply reply = reply_through_main_thread(message, script_reply);
  auto call = read_message(message);
  if (!call) {
    reply.reject_text("a command call needs a command name");
  } else if (auto refused = refusal(state.context.access, call->name, caller_of(state))) {
    reply.reject_text(*refused);
  } else {
    route(state, {std::move(call->name), std::move(call->args_json), std::move(reply), state.app});
  }
  return TRUE;
}

}  // namespace

void connect_command_channel(ShellState& state) {
  // The signal must be connected before the name is registered.
  g_signal_connect(state.page_content.get(),
                   (std::string("script-message-with-reply-received::") + kChannelName).c_str(),
                   G_CALLBACK(on_command_message), &state);
  webkit_user_content_manager_register_script_message_handler_with_reply(state.page_content.get(),
                                                                         kChannelName, nullptr);
}

}  // namespace varaza::shell
