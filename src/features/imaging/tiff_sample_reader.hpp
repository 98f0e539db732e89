#pragma once
// The TIFFs a photo may be that libtiff's RGBA interface refuses: floating-point grey or RGB
// (16 or 32 bits, with or without alpha) and 16-bit CMYK, contiguous or in separate planes,
// in strips or tiles. They are read a strip (or a row of tiles) at a time in the file's own
// layout, each tile only as far down as the image reaches, and converted as rows are asked
// for.
#include <memory>
#include <optional>
#include <string>

#include "result/expected.hpp"
#include "imaging/row_reader.hpp"
#include "imaging/tiff_file.hpp"
#include "imaging/tiff_sample_rows.hpp"

namespace varaza::imaging {

// How this reader converts the file's rows, or none when the file is one for libtiff's
// RGBA interface (including those it refuses with its own message).
std::optional<SampleRowFormat> sample_row_format(const TiffHeader& header);

// A reader of `file`, whose samples are of `format` and whose decoded size has been checked.
Expected<std::unique_ptr<RowReader>, std::string> open_tiff_sample_reader(
    std::unique_ptr<TiffFile> file, const SampleRowFormat& format);

}  // namespace varaza::imaging
