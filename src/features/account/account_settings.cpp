/*
 * Reads the account's settings and changes its notification address on the service. Each call
 * builds an http::Service from the server address and key with a default failure code. The change
 * also maps the service's refusal code to invalidNotificationEmail and sets the error used when a
 * success answer is lost.
 */
#include "account/account_settings.hpp"

#include "http_client/service_call.hpp"

namespace varaza::account {

Result<AccountSettings> get_account_settings(GetAccountSettingsArgs args) {
  http::Service service(args.serverUrl, std::move(args.apiKey),
                        http::fails_with(ErrorCode::accountSettingsFetchFailed));
  // Any failure not covered by the service's shared cases becomes accountSettingsFetchFailed.
  return service.fetch<AccountSettings>({.method = "GET", .path = {"/me"}});
}

Result<NotificationEmailSettings> update_notification_email(UpdateNotificationEmailArgs args) {
  // Maps the service's own error code, given as a string, to a specific AppError instead of the
  // default failure.
  static const http::KnownCode known_codes[] = {
      {"invalidNotificationEmail", AppError(ErrorCode::invalidNotificationEmail)},
  };
  http::Service service(args.serverUrl, std::move(args.apiKey),
                        http::fails_with(ErrorCode::notificationEmailUpdateFailed));
  // Used when the request was taken but no record came back; its text warns that the address may
  // have changed anyway.
  const http::Fallback answer_lost = http::fails_once_taken(
      ErrorCode::notificationEmailUpdateFailed, "notification e-mail may have been changed");
  return service.fetch<NotificationEmailSettings>(
      {.method = "PUT",
       .path = {"/me"},
       .json = json::to_text(UpdateNotificationEmailRequest{std::move(args.notificationEmail)}),
       .known_codes = known_codes,
       .answer_lost = &answer_lost});
}

}  // namespace varaza::account
