/*
 * Publishes a folder of photos as one gallery. run_publish lists the images and creates the
 * gallery through one shared service client. upload_photos then processes and uploads each photo
 * in listing order, sending progress records to a callback. Any failure ends the run. Once the
 * gallery exists, a failure is first reported as an interrupted record carrying the gallery id,
 * the count already uploaded and the share link. publish_gallery_command forwards each record as
 * an app event.
 */
#include "publish/publish_gallery.hpp"

#include "listing/image_listing.hpp"
#include "face/face.hpp"
#include "http_client/service_call.hpp"
#include "runtime/runtime.hpp"
#include "publish/create_gallery.hpp"
#include "publish/photo_job.hpp"
#include "publish/upload_photo.hpp"

namespace varaza::publish {
namespace {

using listing::ImageEntry;
using listing::list_images;

// The view points into the vector, so it is valid only while the EncodedPhoto lives. The upload
// runs inside the same lambda, within that lifetime.
std::string_view as_text(const std::vector<std::uint8_t>& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Uploads the listed photos into the gallery just created, in order; the first photo that
// fails interrupts the run.
Result<PublishResult> upload_photos(const PublishArgs& args, const std::vector<ImageEntry>& photos,
                                    http::Service& service, const CreateGalleryResponse& gallery,
                                    const PublishProgressCallback& progress) {
  // The link is built once from the access token, not the gallery id, and is reused by the
  // interrupted and finished records.
  const std::string url = share_link(args.publicBaseUrl, gallery.accessToken);
  const std::uint64_t total = photos.size();
  progress({PublishStarted{total}});

  // A detector is only created for automatic placement. For any other position it stays empty and
  // the jobs look for no faces.
  std::optional<face::FaceDetector> detector;
  if (args.preset.position.value == watermark::WatermarkPosition::automatic) {
    detector = face::FaceDetector::create();
  }

  for (std::uint64_t i = 0; i < total; ++i) {
    const ImageEntry& photo = photos[i];
    auto uploaded = run_photo_job(photo, args.preset, detector).and_then([&](EncodedPhoto encoded) {
      return upload_photo(service, progress,
                          {.gallery_id = gallery.id,
                           .file_name = photo.fileName,
                           .photo_jpeg = as_text(encoded.photo),
                           .thumbnail_jpeg = as_text(encoded.thumbnail)});
    });
    if (!uploaded) {
      // i counts the photos already uploaded. For example, a failure on the third photo reports 2
      // of total.
      progress({PublishInterrupted{gallery.id, args.name, i, total, url}});
      return unexpected(std::move(uploaded).error());
    }
    // i + 1 includes this photo, so the last one reports total of total.
    progress({PhotoUploaded{photo.fileName, i + 1, total}});
  }

  progress({PublishFinished{gallery.id, url}});
  return PublishResult{gallery.id, url};
}

}  // namespace

std::string share_link(std::string_view public_base_url, std::string_view access_token) {
  return http::base_address(public_base_url) + "/g/" + std::string(access_token);
}

Result<PublishResult> run_publish(PublishArgs args, const PublishProgressCallback& progress) {
  // A folder that cannot be listed fails before any request is made. An empty listing still
  // creates the gallery, and then reports started with 0 and finished.
  return list_images(args.sourceFolder, args.extensions)
      .and_then([&](std::vector<ImageEntry> photos) {
        // The gallery's creation and every upload share one client; each request names its
        // own failure case.
        http::Service service(args.serverUrl, args.apiKey,
                              http::fails_with(ErrorCode::galleryCreateFailed));
        // The gallery is created before any upload because every upload names its id.
        return create_gallery(service, {.allowAudioAnnotations = args.allowAudioAnnotations,
                                        .allowDrawingAnnotations = args.allowDrawingAnnotations,
                                        .allowTextAnnotations = args.allowTextAnnotations,
                                        .clientReference = args.clientReference,
                                        .date = args.date,
                                        .name = args.name,
                                        .style = args.style,
                                        .subtitle = args.subtitle,
                                        .targetSelectionCount = args.targetSelectionCount})
            .and_then([&](CreateGalleryResponse gallery) {
              return upload_photos(args, photos, service, gallery, progress);
            });
      });
}

// The callback holds app by reference and is only called while run_publish runs.
Result<PublishResult> publish_gallery_command(PublishArgs args, const runtime::AppHandle& app) {
  return run_publish(std::move(args), [&app](const PublishProgress& record) {
    emit(app, kPublishProgressEvent, record);
  });
}

}  // namespace varaza::publish
