#include "account/languages.hpp"

#include "http_client/service_call.hpp"

namespace varaza::account {

Result<std::vector<LanguageOption>> list_languages(ListLanguagesArgs args) {
  const http::Fallback fallback = [](std::string detail) {
    return AppError::with_detail(ErrorCode::languagesFetchFailed, std::move(detail));
  };
  auto client = http::new_client();
  // The list needs no account, so no key goes with it.
  const http::Request request{.method = "GET",
                              .url = http::base_address(args.serverUrl) + "/languages"};
  auto response = http::send_checked(client, request, {}, fallback);
  if (!response) return unexpected(std::move(response).error());
  auto answer = http::read_answer<LanguagesResponse>(*response, fallback);
  if (!answer) return unexpected(std::move(answer).error());
  return std::move(answer->languages);
}

Result<LanguageSettings> update_language(UpdateLanguageArgs args) {
  static const KnownCode known_codes[] = {
      {"invalidLanguage", AppError(ErrorCode::invalidLanguage)},
  };
  const http::Fallback fallback = [](std::string detail) {
    return AppError::with_detail(ErrorCode::languageUpdateFailed, std::move(detail));
  };
  auto client = http::new_client();
  const http::Request request{
      .method = "PUT",
      .url = http::base_address(args.serverUrl) + "/me/language",
      .bearer = std::move(args.apiKey),
      .json = json::to_text(UpdateLanguageRequest{std::move(args.language)})};
  auto response = http::send_checked(client, request, known_codes, fallback);
  if (!response) return unexpected(std::move(response).error());
  return http::read_answer<LanguageSettings>(*response, fallback);
}

}  // namespace varaza::account
