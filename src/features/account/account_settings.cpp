#include "account/account_settings.hpp"

#include "http_client/service_call.hpp"

namespace varaza::account {

Result<AccountSettings> get_account_settings(GetAccountSettingsArgs args) {
  const http::Fallback fallback = [](std::string detail) {
    return AppError::with_detail(ErrorCode::accountSettingsFetchFailed, std::move(detail));
  };
  auto client = http::new_client();
  const http::Request request{.method = "GET",
                              .url = http::base_address(args.serverUrl) + "/me",
                              .bearer = std::move(args.apiKey)};
  auto response = http::send_checked(client, request, {}, fallback);
  if (!response) return unexpected(std::move(response).error());
  return http::read_answer<AccountSettings>(*response, fallback);
}

Result<NotificationEmailSettings> update_notification_email(UpdateNotificationEmailArgs args) {
  static const KnownCode known_codes[] = {
      {"invalidNotificationEmail", AppError(ErrorCode::invalidNotificationEmail)},
  };
  const http::Fallback fallback = [](std::string detail) {
    return AppError::with_detail(ErrorCode::notificationEmailUpdateFailed, std::move(detail));
  };
  auto client = http::new_client();
  const http::Request request{
      .method = "PUT",
      .url = http::base_address(args.serverUrl) + "/me",
      .bearer = std::move(args.apiKey),
      .json = json::to_text(UpdateNotificationEmailRequest{std::move(args.notificationEmail)})};
  auto response = http::send_checked(client, request, known_codes, fallback);
  if (!response) return unexpected(std::move(response).error());
  return http::read_answer<NotificationEmailSettings>(*response, fallback);
}

}  // namespace varaza::account
