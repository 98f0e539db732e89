#include "selection/media_fetch.hpp"

#include <functional>
#include <variant>

#include "http_client/service_call.hpp"
#include "runtime/runtime.hpp"
#include "selection/test_media_budget.hpp"

namespace varaza::selection {
namespace {

AppError fetch_failed(std::string detail) {
  return AppError::with_detail(ErrorCode::annotationsFetchFailed, std::move(detail));
}

// Where one call's media live: the service, the gallery and the key that opens it; and the
// room all of the call's media share, or none for a single request.
struct GalleryMedia {
  std::string_view server_url;
  std::string_view gallery_id;
  std::string_view api_key;
  http::BodyBudget* budget = nullptr;
  std::size_t body_limit = http::kMaxAnswerBodyBytes;
};

// Why an answer is not known to be the whole media, or "". A part of the media (206, or a 200
// naming a range) or changes to it (226) answer only a request for them, which the client never
// makes: taken as the media, they would be written as a file that is not it. A body framed by
// nothing but the connection's close ends the same whether it is whole or cut.
std::string not_whole(const http::Response& response) {
  if (response.status == 206 || response.status == 226) return "the answer is not the whole media";
  if (const std::string range = response.header("Content-Range"); !range.empty()) {
    return "the answer is a part of the media (Content-Range " + range + "), not the whole media";
  }
  if (response.unframed_body) {
    return "the answer gives neither its length nor chunked framing, so its end cannot be told "
           "from a cut connection";
  }
  return {};
}

Result<std::string> fetch_media(const GalleryMedia& gallery, std::string_view photo_id,
                                std::string_view kind) {
  // Every media request on a service value, and so a client, of its own.
  http::Service service(gallery.server_url, std::string(gallery.api_key), fetch_failed,
                        gallery.budget
                            ? http::new_client_within(*gallery.budget, gallery.body_limit)
                            : http::new_client());
  return service
      .send({.method = "GET",
             .path = {"/galleries/", http::Id{gallery.gallery_id}, "/photos/", http::Id{photo_id},
                      "/annotation/", kind},
             // The service may keep media behind a content network, signed for each request.
             .may_follow_elsewhere = true})
      .and_then([](http::Response response) -> Result<std::string> {
        if (const std::string reason = not_whole(response); !reason.empty()) {
          return unexpected(fetch_failed(http::status_words(response.status) + ": " + reason));
        }
        return std::move(response.body);
      });
}

using PhotoOutcome = std::variant<SidecarAnnotation, FetchFailure>;

// One photo's requests, strictly one after the other.
PhotoOutcome fetch_photo(const GalleryMedia& gallery, const SelectedPhoto& photo,
                         std::size_t position) {
  const AnnotationInfo& annotation = photo.annotation;
  SidecarAnnotation sidecar{
      .position = position, .file_name = photo.fileName, .text = annotation.text};
  auto failure = [&](AppError error) {
    return FetchFailure{position, photo.fileName, std::move(error)};
  };
  if (annotation.hasAudio && annotation.audioExtension) {
    auto audio = fetch_media(gallery, photo.id, "audio");
    if (!audio) return failure(std::move(audio).error());
    sidecar.audio = AnnotationAudio{*annotation.audioExtension, std::move(*audio)};
  }
  if (annotation.hasDrawing) {
    auto drawing = fetch_media(gallery, photo.id, "drawing");
    if (!drawing) return failure(std::move(drawing).error());
    sidecar.drawing = std::move(*drawing);
  }
  return sidecar;
}

}  // namespace

Result<std::string> fetch_annotation_audio(std::string_view server_url, std::string_view gallery_id,
                                           std::string_view api_key, std::string_view photo_id) {
  return fetch_media({server_url, gallery_id, api_key}, photo_id, "audio");
}

Result<std::string> fetch_annotation_drawing(std::string_view server_url,
                                             std::string_view gallery_id, std::string_view api_key,
                                             std::string_view photo_id) {
  return fetch_media({server_url, gallery_id, api_key}, photo_id, "drawing");
}

FetchedAnnotations fetch_sidecar_annotations(std::string_view server_url,
                                             std::string_view gallery_id, std::string_view api_key,
                                             const std::vector<SelectedPhoto>& photos) {
  http::BodyBudget budget(kMaxCallMediaBytes);
  return fetch_sidecar_annotations_within(server_url, gallery_id, api_key, photos, budget,
                                          http::kMaxAnswerBodyBytes);
}

FetchedAnnotations fetch_sidecar_annotations_within(
    std::string_view server_url, std::string_view gallery_id, std::string_view api_key,
    const std::vector<SelectedPhoto>& photos, http::BodyBudget& budget, std::size_t body_limit) {
  // The jobs borrow the photos and arguments; join_in_order returns only once all ended.
  const GalleryMedia gallery{server_url, gallery_id, api_key, &budget, body_limit};
  std::vector<std::function<PhotoOutcome()>> jobs;
  jobs.reserve(photos.size());
  for (std::size_t i = 0; i < photos.size(); ++i) {
    jobs.emplace_back([&, i] { return fetch_photo(gallery, photos[i], i); });
  }
  FetchedAnnotations fetched;
  for (PhotoOutcome& outcome : runtime::join_in_order(std::move(jobs), kMaxPhotosInFlight)) {
    if (auto* sidecar = std::get_if<SidecarAnnotation>(&outcome)) {
      fetched.annotations.push_back(std::move(*sidecar));
    } else {
      fetched.failures.push_back(std::get<FetchFailure>(std::move(outcome)));
    }
  }
  return fetched;
}

}  // namespace varaza::selection
