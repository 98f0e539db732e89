#include "account/languages.hpp"

#include "http_client/service_call.hpp"

namespace varaza::account {

Result<std::vector<LanguageOption>> list_languages(ListLanguagesArgs args) {
  // The list needs no account, so no key goes with it.
  return http::fetch_record<LanguagesResponse>(
             {.method = "GET",
              .server_url = args.serverUrl,
              .path = {"/languages"},
              .fallback = [](std::string detail) {
                return AppError::with_detail(ErrorCode::languagesFetchFailed, std::move(detail));
              }})
      .transform([](LanguagesResponse answer) { return std::move(answer.languages); });
}

Result<LanguageSettings> update_language(UpdateLanguageArgs args) {
  static const http::KnownCode known_codes[] = {
      {"invalidLanguage", AppError(ErrorCode::invalidLanguage)},
  };
  return http::fetch_record<LanguageSettings>(
      {.method = "PUT",
       .server_url = args.serverUrl,
       .path = {"/me/language"},
       .api_key = std::move(args.apiKey),
       .json = json::to_text(UpdateLanguageRequest{std::move(args.language)}),
       .known_codes = known_codes,
       .fallback = [](std::string detail) {
         return AppError::with_detail(ErrorCode::languageUpdateFailed, std::move(detail));
       }});
}

}  // namespace varaza::account
