#pragma once
// The languages the service writes its notification e-mails in, and the account's choice
// among them. A code is never compared with the list here: the service decides.
#include <string>
#include <tuple>
#include <vector>

#include "error/app_error.hpp"
#include "json/record.hpp"

namespace varaza::account {

struct LanguageOption {
  std::string code;   // what update_language sends
  std::string label;  // what the page shows

  static auto json_fields() {
    return std::tuple{json::field("code", &LanguageOption::code),
                      json::field("label", &LanguageOption::label)};
  }
};

// The service's answer to the list; only its list reaches the page.
struct LanguagesResponse {
  std::vector<LanguageOption> languages;

  static auto json_fields() {
    return std::tuple{json::field("languages", &LanguagesResponse::languages)};
  }
};

struct LanguageSettings {
  std::string language;  // as the service stored it

  static auto json_fields() {
    return std::tuple{json::field("language", &LanguageSettings::language)};
  }
};

struct UpdateLanguageRequest {
  std::string language;

  static auto json_fields() {
    return std::tuple{json::field("language", &UpdateLanguageRequest::language)};
  }
};

struct ListLanguagesArgs {
  std::string serverUrl;

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &ListLanguagesArgs::serverUrl)};
  }
};

struct UpdateLanguageArgs {
  std::string serverUrl;
  std::string apiKey;
  std::string language;  // sent exactly as given

  static auto json_fields() {
    return std::tuple{json::field("serverUrl", &UpdateLanguageArgs::serverUrl),
                      json::field("apiKey", &UpdateLanguageArgs::apiKey),
                      json::field("language", &UpdateLanguageArgs::language)};
  }
};

// GET /languages without any credential; the offered languages in the service's order.
Result<std::vector<LanguageOption>> list_languages(ListLanguagesArgs args);

// PUT /me/language. An unknown code is invalidLanguage; a 2xx answer without the record
// is languageUpdateFailed even if the change stuck.
Result<LanguageSettings> update_language(UpdateLanguageArgs args);

}  // namespace varaza::account
