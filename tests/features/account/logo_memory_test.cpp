// The studio logo upload under memory caps: a file above the limit is never read, one at
// the limit is held once on its way to the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/memory_cap.hpp"
#include "support/service_command.hpp"
#include "support/temp_folder.hpp"
#include "imaging/read_file.hpp"

namespace varaza {
namespace {

using testing::answer_line;
using testing::FakeService;
using testing::ScriptedAnswer;
using testing::status_failure;

nlohmann::ordered_json upload_args(const std::string& server_url, const std::string& path) {
  return {{"serverUrl", server_url}, {"apiKey", "key"}, {"logoPath", path}};
}

// A file above the limit is refused from its size alone: the command ends well within a
// memory cap that holds a small fraction of the file, and nothing is sent.
TEST(LogoMemory, AFileAboveTheLimitIsRefusedBeforeItIsRead) {
  testing::TempFolder folder;
  const std::uint64_t sizes[] = {imaging::kLogoFileSizeLimit + 1, std::uint64_t{100} << 30};
  std::vector<std::string> paths;
  for (std::uint64_t size : sizes)
    paths.push_back(folder.sparse(std::to_string(size) + ".png", size));
  const std::string refused = status_failure(
      "logoUploadFailed",
      "file is larger than the limit of " + std::to_string(imaging::kLogoFileSizeLimit) + " bytes");
  testing::expect_within_memory(std::uint64_t{256} << 20, [&] {
    bool as_expected = true;
    for (const std::string& path : paths) {
      FakeService fake;
      const std::string answer = answer_line("upload_logo", upload_args(fake.url(), path));
      if (answer != refused || !fake.requests().empty()) {
        std::cerr << path << ": " << answer << " after " << fake.requests().size() << " requests\n";
        as_expected = false;
      }
    }
    return as_expected;
  });
}

// A file of the largest size uploaded goes out whole, within a quarter more memory than its
// size. Bytes here and there, the rest zeros, show every piece arrives where it belongs.
TEST(LogoMemory, AFileAtTheLimitIsSentHoldingItOnce) {
  constexpr std::uint64_t size = imaging::kLogoFileSizeLimit;
  const std::uint64_t marks[] = {0, 1, 65535, 65536, size / 3, size / 2 + 7, size - 2, size - 1};
  testing::TempFolder folder;
  const std::string path = folder.sparse("at limit.png", size);
  {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    for (std::uint64_t at : marks) {
      file.seekp(static_cast<std::streamoff>(at));
      file.put(static_cast<char>(1 + at % 251));
    }
  }
  FakeService fake;
  fake.on("PUT", "/me/logo", ScriptedAnswer{.status = 204});
  const auto outcome = testing::invoke_within_memory(
      "upload_logo", upload_args(fake.url(), path).dump(), size / 4 * 5);
  ASSERT_FALSE(outcome.raw_lines.empty()) << "exit status " << outcome.exit_status;
  EXPECT_EQ(outcome.raw_lines.back(), R"({"ok":null})");

  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string& body = requests[0].body;
  const std::string type = requests[0].header("Content-Type");
  const std::string boundary = type.substr(type.find("boundary=") + 9);
  const std::string head = "--" + boundary +
                           "\r\nContent-Disposition: form-data; name=\"logo\"; "
                           "filename=\"at limit.png\"\r\n\r\n";
  const std::string tail = "\r\n--" + boundary + "--\r\n";
  ASSERT_EQ(body.size(), head.size() + size + tail.size());
  EXPECT_EQ(body.substr(0, head.size()), head);
  EXPECT_EQ(body.substr(body.size() - tail.size()), tail);
  const std::string_view content = std::string_view(body).substr(head.size(), size);
  for (std::uint64_t at : marks) EXPECT_EQ(content[at], static_cast<char>(1 + at % 251)) << at;
  EXPECT_EQ(static_cast<std::size_t>(std::count(content.begin(), content.end(), '\0')),
            size - std::size(marks));
}

}  // namespace
}  // namespace varaza
