/*
 * Turns the service's list answer into the photos handed to the page, moving each field out of the
 * consumed answer in its order.
 */
#include "selection/records.hpp"

namespace varaza::selection {

std::vector<SelectedPhoto> to_selected_photos(SelectionsResponse response) {
  std::vector<SelectedPhoto> photos;
  photos.reserve(response.photos.size());
  for (auto& photo : response.photos) {
    photos.push_back({std::move(photo.id), std::move(photo.fileName), std::move(photo.annotation)});
  }
  return photos;
}

}  // namespace varaza::selection
