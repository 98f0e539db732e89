/*
 * Lists the languages offered by the service and changes the account's language. The update works
 * like the notification e-mail change: a known refusal code, a default failure and a fallback for
 * a lost answer.
 */
#include "account/languages.hpp"

#include "http_client/service_call.hpp"

namespace varaza::account {

Result<std::vector<LanguageOption>> list_languages(ListLanguagesArgs args) {
  // The list needs no account, so no key goes with it.
  http::Service service(args.serverUrl, std::nullopt,
                        http::fails_with(ErrorCode::languagesFetchFailed));
  // transform keeps only the list on success, and an error passes through unchanged.
  return service.fetch<LanguagesResponse>({.method = "GET", .path = {"/languages"}})
      .transform([](LanguagesResponse answer) { return std::move(answer.languages); });
}

Result<LanguageSettings> update_language(UpdateLanguageArgs args) {
  // The service's "invalidLanguage" code becomes its own AppError, so the page can tell a refused
  // code from other failures.
  static const http::KnownCode known_codes[] = {
      {"invalidLanguage", AppError(ErrorCode::invalidLanguage)},
  };
  http::Service service(args.serverUrl, std::move(args.apiKey),
                        http::fails_with(ErrorCode::languageUpdateFailed));
  // Used when the request was taken but no record came back; its text warns that the language may
  // have changed anyway.
  const http::Fallback answer_lost =
      http::fails_once_taken(ErrorCode::languageUpdateFailed, "language may have been changed");
  return service.fetch<LanguageSettings>(
      {.method = "PUT",
       .path = {"/me/language"},
       .json = json::to_text(UpdateLanguageRequest{std::move(args.language)}),
       .known_codes = known_codes,
       .answer_lost = &answer_lost});
}

}  // namespace varaza::account
