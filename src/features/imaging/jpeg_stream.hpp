#pragma once
// JPEG data that another library hands to libjpeg (libtiff's codec, for a TIFF's JPEG strips
// and tiles), which gives no hook into the libjpeg it sets up: its markers walked before it
// is decoded, as libjpeg reads them, with the JPEG reader's limits on its frame and scans.
#include <cstdint>
#include <span>
#include <string>

namespace varaza::imaging {

struct JpegStreamCheck {
  int scans = 0;  // admitted, in the order libjpeg would decode them
  // What libjpeg would hold of the frame's coefficients (whole_frame_bytes).
  std::uint64_t held_bytes = 0;
  // Why libjpeg must not be handed the data (the JPEG reader's text); empty when it may be.
  // Data libjpeg fails at on its own is left to it: the walk stops where libjpeg would.
  std::string refusal;
};

JpegStreamCheck check_jpeg_stream(std::span<const std::uint8_t> data);

}  // namespace varaza::imaging
