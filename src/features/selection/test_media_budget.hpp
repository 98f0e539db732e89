#pragma once
// For tests of the call's media budget only: fetch_sidecar_annotations within a room and a body
// limit of the test's, so that a test need not send gigabytes. Production code calls
// fetch_sidecar_annotations.
#include "http_client/body_budget.hpp"
#include "selection/media_fetch.hpp"

namespace varaza::selection {

FetchedAnnotations fetch_sidecar_annotations_within(
    std::string_view server_url, std::string_view gallery_id, std::string_view api_key,
    const std::vector<SelectedPhoto>& photos, http::BodyBudget& budget, std::size_t body_limit);

}  // namespace varaza::selection
