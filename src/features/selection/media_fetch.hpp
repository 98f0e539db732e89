#pragma once
// The only place annotation audio and drawings are downloaded. Writes nothing, emits
// nothing; the export and the download turn the result into files and records.
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "selection/records.hpp"
#include "selection/sidecar_annotation.hpp"

namespace varaza::selection {

// Photos are fetched side by side, at most this many at a time: hundreds of simultaneous
// connections would run out of file descriptors and fail for no fault of the service.
inline constexpr std::size_t kMaxPhotosInFlight = 16;

// All media of one call are held until its files are written, so they share this room: each
// body takes it as it arrives (its decoding included), and a body that would pass it fails its
// photo. What a photo that failed took is not given back before the call ends.
inline constexpr std::size_t kMaxCallMediaBytes = std::size_t{512} << 20;

// Every photo's audio (only with `hasAudio` and an `audioExtension`), then its drawing
// (skipped when the audio failed); a photo without media succeeds at once. Never fails as
// a whole: each problem is one photo's failure. Results keep the input order. A body is taken
// as the media only when it is known whole: not a part (206, Content-Range) nor changes (226),
// its length or chunked framing given, and its content coding decoded to its end.
FetchedAnnotations fetch_sidecar_annotations(std::string_view server_url,
                                             std::string_view gallery_id, std::string_view api_key,
                                             const std::vector<SelectedPhoto>& photos);

// One GET of a photo's media on a client of its own: the body's bytes exactly, or
// `unauthorized`, `appUpdateRequired` or `annotationsFetchFailed` (an answer not known whole
// included).
Result<std::string> fetch_annotation_audio(std::string_view server_url, std::string_view gallery_id,
                                           std::string_view api_key, std::string_view photo_id);
Result<std::string> fetch_annotation_drawing(std::string_view server_url,
                                             std::string_view gallery_id, std::string_view api_key,
                                             std::string_view photo_id);

}  // namespace varaza::selection
