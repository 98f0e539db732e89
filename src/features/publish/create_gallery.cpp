#include "publish/create_gallery.hpp"

#include <array>

#include "http_client/service_call.hpp"

namespace varaza::publish {
namespace {

const std::array<http::KnownCode, 6>& creation_codes() {
  static const std::array<http::KnownCode, 6> codes{{
      {"galleryLimitReached", AppError(ErrorCode::galleryLimitReached)},
      {"galleryNameTooLong", AppError(ErrorCode::galleryNameTooLong)},
      {"gallerySubtitleTooLong", AppError(ErrorCode::gallerySubtitleTooLong)},
      {"clientReferenceTooLong", AppError(ErrorCode::clientReferenceTooLong)},
      {"invalidTargetSelectionCount", AppError(ErrorCode::invalidTargetSelectionCount)},
      {"invalidStyle", AppError(ErrorCode::invalidStyle)},
  }};
  return codes;
}

// The creation's one failure case, whichever request or reading step fails.
const http::Fallback& creation_fallback() {
  static const http::Fallback it = http::fails_with(ErrorCode::galleryCreateFailed);
  return it;
}

// The failure once the service may have made the gallery: it took the request, but what it
// answered cannot be read. The request is never sent again, so the user has to be told.
// A 2xx that is not the creation's record says so too: the service made the gallery.
const http::Fallback& answer_lost() {
  static const http::Fallback it =
      http::fails_once_taken(ErrorCode::galleryCreateFailed, "gallery may have been created");
  return it;
}

}  // namespace

Result<CreateGalleryResponse> read_creation_answer(const std::string& text) {
  auto strict = json::read_text<CreateGalleryResponse>(text);
  if (strict) return std::move(*strict);
  // The generic reading keeps a repeated member's last occurrence. Only the two members
  // are built, whatever else the answer holds.
  auto lenient = json::parse(text, json::shape_of<CreateGalleryResponse>());
  const auto last_text = [&](std::string_view key) -> const std::string* {
    const std::string* found = nullptr;
    for (const auto& [name, value] : lenient->members) {
      if (name == key) found = value.kind == json::Value::Kind::string ? &value.string : nullptr;
    }
    return found;
  };
  if (lenient && lenient->kind == json::Value::Kind::object) {
    const std::string* id = last_text("id");
    const std::string* token = last_text("accessToken");
    if (id && token) return CreateGalleryResponse{*id, *token};
  }
  return unexpected(answer_lost()(strict.error()));
}

Result<CreateGalleryResponse> create_gallery(http::Service& service,
                                             const GalleryCreationBody& body) {
  return service
      .send({.method = "POST",
             .path = {"/galleries"},
             .json = json::to_text(body),
             .known_codes = creation_codes(),
             .fallback = &creation_fallback(),
             .answer_lost = &answer_lost()})
      .and_then([](http::Response answer) {
        return read_creation_answer(http::decode_text(answer.body, answer.header("Content-Type")));
      });
}

}  // namespace varaza::publish
