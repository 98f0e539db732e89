#include "account/account_settings.hpp"

#include "http_client/service_call.hpp"

namespace varaza::account {

Result<AccountSettings> get_account_settings(GetAccountSettingsArgs args) {
  return http::fetch_record<AccountSettings>(
      {.method = "GET",
       .server_url = args.serverUrl,
       .path = {"/me"},
       .api_key = std::move(args.apiKey),
       .fallback = [](std::string detail) {
         return AppError::with_detail(ErrorCode::accountSettingsFetchFailed, std::move(detail));
       }});
}

Result<NotificationEmailSettings> update_notification_email(UpdateNotificationEmailArgs args) {
  static const http::KnownCode known_codes[] = {
      {"invalidNotificationEmail", AppError(ErrorCode::invalidNotificationEmail)},
  };
  return http::fetch_record<NotificationEmailSettings>(
      {.method = "PUT",
       .server_url = args.serverUrl,
       .path = {"/me"},
       .api_key = std::move(args.apiKey),
       .json = json::to_text(UpdateNotificationEmailRequest{std::move(args.notificationEmail)}),
       .known_codes = known_codes,
       .fallback = [](std::string detail) {
         return AppError::with_detail(ErrorCode::notificationEmailUpdateFailed, std::move(detail));
       }});
}

}  // namespace varaza::account
