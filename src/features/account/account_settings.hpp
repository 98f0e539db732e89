#pragma once
// The account's settings on the service and the change of its notification address.
// The service alone judges an address; nothing is checked or kept here.
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "error/app_error.hpp"
#include "json/record.hpp"

namespace varaza::account {

struct AccountSettings {
  std::string email;
  std::string notificationEmail;
  std::string language;                          // a LanguageOption code
  std::optional<std::uint32_t> totalPhotoLimit;  // none: the account has no limit
  std::uint32_t totalPhotosUsed = 0;

  static auto json_fields() {
    return std::tuple{json::field("email", &AccountSettings::email),
                      json::field("notificationEmail", &AccountSettings::notificationEmail),
                      json::field("language", &AccountSettings::language),
                      json::field("totalPhotoLimit", &AccountSettings::totalPhotoLimit),
                      json::field("totalPhotosUsed", &AccountSettings::totalPhotosUsed)};
  }
};

struct NotificationEmailSettings {
  std::string email;
  std::string notificationEmail;  // as the service stored it

  static auto json_fields() {
    return std::tuple{
        json::field("email", &NotificationEmailSettings::email),
        json::field("notificationEmail", &NotificationEmailSettings::notificationEmail)};
  }
};

struct UpdateNotificationEmailRequest {
  std::string notificationEmail;

  static auto json_fields() {
    return std::tuple{
        json::field("notificationEmail", &UpdateNotificationEmailRequest::notificationEmail)};
  }
};

struct GetAccountSettingsArgs {
  std::string serverUrl;
  std::string apiKey;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &GetAccountSettingsArgs::serverUrl),
                      json::field("apiKey", &GetAccountSettingsArgs::apiKey)};
  }
};

struct UpdateNotificationEmailArgs {
  std::string serverUrl;
  std::string apiKey;
  std::string notificationEmail;  // sent exactly as given, empty included

  static auto json_fields() {
    return std::tuple{
        json::field("serverUrl", &UpdateNotificationEmailArgs::serverUrl),
        json::field("apiKey", &UpdateNotificationEmailArgs::apiKey),
        json::field("notificationEmail", &UpdateNotificationEmailArgs::notificationEmail)};
  }
};

// GET /me. Any failure is accountSettingsFetchFailed (or the shared service cases).
Result<AccountSettings> get_account_settings(GetAccountSettingsArgs args);

// PUT /me with the new address. A refused address is invalidNotificationEmail; a 2xx
// answer without the record is notificationEmailUpdateFailed even if the change stuck.
Result<NotificationEmailSettings> update_notification_email(UpdateNotificationEmailArgs args);

}  // namespace varaza::account
