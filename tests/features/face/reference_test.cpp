// The detector against the original detector's recorded answers: same grey bytes in, the same
// boxes, scores (to 1e-4) and window counts at every stage out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <regex>

#include "face/cascade.hpp"
#include "face/photos.hpp"

namespace varaza::face_test {
namespace {

using nlohmann::json;

// Applies to scores only; coordinates, sizes and counts must match exactly.
constexpr double kScoreTolerance = 1e-4;

struct ReferenceCase {
  std::string name;
  json entry;  // null when the reference file could not be read
};
// Lets gtest print a case by its name instead of dumping the whole object.
void PrintTo(const ReferenceCase& test, std::ostream* out) { *out << test.name; }

std::string short_name(const json& entry, std::size_t index) {
  std::string name = "e" + std::to_string(index) + "_";
  if (entry["file"].is_string()) {
    name += std::filesystem::path(entry["file"].get<std::string>()).stem().string();
  } else {
    name += "generated";
  }
  // Only file-based entries add a transform word; a generated entry's transform describes the
  // image itself.
  if (entry["transform"].is_string() && entry["file"].is_string()) {
    const auto transform = entry["transform"].get<std::string>();
    name += "_" + transform.substr(0, transform.find_first_of(": "));
  }
  name += "_" + entry["grey"].get<std::string>() + "_" + entry["settings"].get<std::string>();
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Parsing with exceptions off turns a missing or malformed file into a non-array value; a single
// placeholder case then keeps the suite registered, and the test skips it.
std::vector<ReferenceCase> reference_cases() {
  std::ifstream file(reference_file());
  const json entries = json::parse(file, nullptr, false);
  if (!entries.is_array()) return {{"reference_file_unreadable", json()}};
  std::vector<ReferenceCase> cases;
  for (std::size_t i = 0; i < entries.size(); ++i)
    cases.push_back({short_name(entries[i], i), entries[i]});
  return cases;
}

// Collects every signed integer run in order: "x=10 y=-2 w=30 h=40" gives 10, -2, 30, 40. stoi
// throws on a value beyond int.
std::vector<int> numbers_in(const std::string& text) {
  std::vector<int> numbers;
  const std::regex number("-?[0-9]+");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number);
       it != std::sregex_iterator(); ++it) {
    numbers.push_back(std::stoi(it->str()));
  }
  return numbers;
}

// The photo named by the entry's file, or why it cannot be had.
std::optional<Picture> photo(const std::string& file, std::string& missing) {
  // Only the file name from the entry is kept, so the photo is always looked up in photos_dir().
  const auto path = photos_dir() / std::filesystem::path(file).filename();
  auto picture = load_photo(path);
  if (!picture)
    missing = path.string() + " is not there (tests/face/fetch-reference-photos.sh fetches it)";
  return picture;
}

// The grey image the entry was measured on, rebuilt from its description.
std::optional<Picture> grey_image(const json& entry, std::string& missing) {
  const std::string transform =
      entry["transform"].is_string() ? entry["transform"].get<std::string>() : "";
  // A null file means a uniform synthetic image: "64x48, every grey value 128" gives 64, 48, 128.
  // at() throws if fewer than three numbers appear.
  if (entry["file"].is_null()) {
    const std::vector<int> n = numbers_in(transform);  // "generated: WxH, every grey value V"
    return Picture::blank(n.at(0), n.at(1), 1, static_cast<std::uint8_t>(n.at(2)));
  }
  const auto rgba = photo(entry["file"].get<std::string>(), missing);
  if (!rgba) return std::nullopt;
  // "bt709-trunc" selects the truncating conversion; any other value selects BT.601.
  Picture grey = entry["grey"] == "bt709-trunc" ? grey_bt709_truncated(*rgba) : grey_bt601(*rgba);
  if (transform.empty()) return grey;
  if (transform.starts_with("crop")) {
    const std::vector<int> n = numbers_in(transform);  // "x=X y=Y w=W h=H"
    return crop(grey, n.at(0), n.at(1), n.at(2), n.at(3));
  }
  if (transform.starts_with("half")) return half(grey);
  if (transform.starts_with("x2")) return enlarge(grey, 2);
  if (transform.starts_with("x4")) return enlarge(grey, 4);
  if (transform.starts_with("hcat")) {
    std::smatch right;
    if (!std::regex_search(transform, right, std::regex("beside grey ([A-Za-z0-9_]+)")))
      return std::nullopt;
    // The named partner photo gets ".jpg" appended and is always greyed with BT.601, whatever the
    // entry's grey says.
    const auto other = photo(right[1].str() + ".jpg", missing);
    if (!other) return std::nullopt;
    return beside(grey, grey_bt601(*other));
  }
  // Records a non-fatal failure and returns nothing, so the test then ends through the skip path.
  ADD_FAILURE() << "unknown transform: " << transform;
  return std::nullopt;
}

// A static cache, so each settings string builds the model once for the whole run; std::map nodes
// do not move, so the returned reference stays valid as entries are added.
face::Cascade& cascade_for(const std::string& settings) {
  static std::map<std::string, face::Cascade> cascades;
  auto found = cascades.find(settings);
  if (found == cascades.end()) {
    face::CascadeSettings chosen;
    // 40 / 20 = 2.0. Every other settings string keeps the default settings.
    if (settings == "min-face-20-applied") chosen.largest_scale = 2.0f;  // 40 / smallest face
    found =
        cascades.emplace(settings, face::Cascade(face::read_embedded_face_model(), chosen)).first;
  }
  return found->second;
}

// An ASSERT in a void helper returns only from this helper; on a length mismatch no elements are
// compared, but the test goes on.
void expect_same_list(const json& expected, std::span<const face::Detection> actual,
                      const char* what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < actual.size(); ++i) {
    const json& want = expected[i];
    const face::Detection& got = actual[i];
    EXPECT_EQ(got.x, want["x"].get<int>()) << what << " " << i;
    EXPECT_EQ(got.y, want["y"].get<int>()) << what << " " << i;
    EXPECT_EQ(got.width, want["w"].get<unsigned>()) << what << " " << i;
    EXPECT_EQ(got.height, want["h"].get<unsigned>()) << what << " " << i;
    EXPECT_NEAR(got.score, want["score"].get<double>(), kScoreTolerance) << what << " " << i;
  }
}

class ReferenceTest : public testing::TestWithParam<ReferenceCase> {};

TEST_P(ReferenceTest, MatchesTheOriginalDetector) {
  const json& entry = GetParam().entry;
  if (entry.is_null()) GTEST_SKIP() << reference_file() << " is not readable";
  std::string missing;
  const auto grey = grey_image(entry, missing);
  if (!grey) GTEST_SKIP() << missing;
  ASSERT_EQ(grey->width, entry["width"].get<int>());
  ASSERT_EQ(grey->height, entry["height"].get<int>());
  // Equal hashes show the rebuilt grey bytes are exactly those the reference was recorded on, so
  // any later difference comes from the detector.
  ASSERT_EQ(sha256_hex(grey->pixels), entry["grey_sha256"].get<std::string>());

  const face::DetectionReport& report = cascade_for(entry["settings"]).detect(grey->grey());

  expect_same_list(entry["candidates"], report.candidates, "candidate");
  expect_same_list(entry["faces"], report.faces(), "face");
  const json& counts = entry["stage_counts"];
  // Stages 0 to 2 are the three views, and stages 3 to 5 are the three MLP stages, as the keys
  // below map them. The assert comes before any indexing.
  ASSERT_EQ(report.stages.size(), 6u);
  EXPECT_EQ(report.pyramid_levels, counts["pyramid_levels"].get<int>());
  for (std::size_t view = 0; view < 3; ++view) {
    EXPECT_EQ(report.stages[view].accepted, counts["lab_accepted"][view].get<std::size_t>())
        << view;
    EXPECT_EQ(report.stages[view].kept, counts["lab_after_merge"][view].get<std::size_t>()) << view;
  }
  EXPECT_EQ(report.stages[3].accepted, counts["mlp1_accepted"].get<std::size_t>());
  EXPECT_EQ(report.stages[3].kept, counts["mlp1_after_merge"].get<std::size_t>());
  EXPECT_EQ(report.stages[4].accepted, counts["mlp2_accepted"].get<std::size_t>());
  EXPECT_EQ(report.stages[5].accepted, counts["mlp3_accepted"].get<std::size_t>());
  EXPECT_EQ(report.stages[5].kept, counts["final_after_merge"].get<std::size_t>());
}

// ValuesIn runs at registration, so the reference file is read once, before any test runs.
INSTANTIATE_TEST_SUITE_P(Entries, ReferenceTest, testing::ValuesIn(reference_cases()),
                         [](const testing::TestParamInfo<ReferenceCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace varaza::face_test
