/*
 * Exercises the upload_logo and delete_account_logo commands end to end, feeding JSON arguments
 * through answer_line or invoke and checking both the answer and what a FakeService recorded. The
 * LogoTest fixture writes files into a per-test temporary folder and builds the three upload
 * arguments. The checks establish an order: the logo file is read, and fails on bad paths before
 * any request exists, before the server address is used. After that, the service's status code and
 * body are mapped to ok, a pass-through code or a generic failure. A free test covers
 * logo_part_file_name, which picks the multipart file name from the path text.
 */
#include "account/logo.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "imaging/read_file.hpp"
#include "support/service_command.hpp"
#include "support/temp_folder.hpp"

namespace varaza {
namespace {

namespace fs = std::filesystem;
using testing::answer_line;
using testing::FakeService;
using testing::json_answer;
using testing::ScriptedAnswer;
using testing::status_failure;
using testing::text_answer;

class LogoTest : public ::testing::Test {
 protected:
  // Returns the path the temporary folder wrote to, so it can be passed straight in as logoPath.
  std::string write_file(const std::string& name, const std::string& bytes) {
    return folder_.write(name, bytes);
  }

  // The apiKey "key" is what later shows up as "Bearer key" in the Authorization header checks.
  nlohmann::ordered_json upload_args(const std::string& server_url, const std::string& path) {
    return {{"serverUrl", server_url}, {"apiKey", "key"}, {"logoPath", path}};
  }

  testing::TempFolder folder_;
};

TEST_F(LogoTest, UnreadableFileFailsBeforeAnythingIsSent) {
  const std::string file = write_file("logo.png", "png");
  // Neither may hang the read: a FIFO nobody writes to, a device that never ends.
  const std::string fifo = folder_ / "logo.fifo";
  // Asserted because the FIFO case below would otherwise test a missing file instead of a
  // non-regular one.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  struct Case {
    std::string path;
    std::string detail;
  };
  // Each detail is compared exactly, so the wording and the "(os error N)" suffix of the reader's
  // messages are part of the contract; a trailing slash and an empty path each get their own case.
  const Case cases[] = {
      {folder_ / "missing.png", "No such file or directory (os error 2)"},
      {folder_.path().string(), "Is a directory (os error 21)"},
      {folder_.path().string() + "/", "Is a directory (os error 21)"},
      {file + "/", "Not a directory (os error 20)"},
      {"", "No such file or directory (os error 2)"},
      {fifo, "not a regular file"},
      {"/dev/zero", "not a regular file"},
      // The system would read logo.png itself, the name cut at the NUL.
      {file + std::string("\0.x", 3), "file name contained an unexpected NUL byte"},
  };
  // A fresh FakeService per case keeps requests() limited to this case, so an empty list proves
  // the failure came before anything was sent.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    FakeService fake;
    EXPECT_EQ(answer_line("upload_logo", upload_args(fake.url(), c.path)),
              status_failure("logoUploadFailed", c.detail));
    EXPECT_TRUE(fake.requests().empty());
  }
}

// The first call has both a missing file and an empty address yet reports the file error, so the
// file is read first.
TEST_F(LogoTest, FileIsReadBeforeTheAddressIsLookedAt) {
  EXPECT_EQ(answer_line("upload_logo", upload_args("", folder_ / "missing.png")),
            status_failure("logoUploadFailed", "No such file or directory (os error 2)"));
  // With a readable file the empty address must still fail, and the detail must not be a
  // file-system error.
  auto outcome = testing::invoke("upload_logo", upload_args("", write_file("a.png", "x")).dump());
  ASSERT_FALSE(outcome.fulfilled);
  EXPECT_EQ(outcome.answer["code"], "logoUploadFailed");
  const std::string detail = outcome.answer["detail"];
  EXPECT_FALSE(detail.empty());
  EXPECT_EQ(detail.find("os error"), std::string::npos) << detail;
}

// A file of exactly the limit is read whole and goes on to the request, which here fails
// on the unusable address.
TEST_F(LogoTest, AFileAtTheLimitIsRead) {
  // A file of exactly kLogoFileSizeLimit bytes, one more than a rejected size would need.
  const std::string path = folder_.sparse("at-limit.png", imaging::kLogoFileSizeLimit);
  auto outcome = testing::invoke("upload_logo", upload_args("", path).dump());
  ASSERT_FALSE(outcome.fulfilled);
  EXPECT_EQ(outcome.answer["code"], "logoUploadFailed");
  const std::string detail = outcome.answer["detail"];
  // Reaching "error building request" shows the size check let the file through and the failure
  // moved on to the empty address.
  EXPECT_TRUE(detail.starts_with("error building request")) << detail;
}

// The exact body the service receives for one part without a content type of its own.
std::string expected_form_body(const std::string& content_type, const std::string& file_name,
                               const std::string& bytes) {
  // Recovers the boundary from the Content-Type header so the expected body can be rebuilt byte
  // for byte; without a boundary it returns text that no real body equals, making the failure
  // message show the header.
  const std::string marker = "boundary=";
  const auto at = content_type.find(marker);
  if (at == std::string::npos) return "(no boundary in " + content_type + ")";
  std::string boundary = content_type.substr(at + marker.size());
  // A quoted boundary such as boundary="abc" becomes abc by dropping the first and last
  // characters.
  if (boundary.size() >= 2 && boundary.front() == '"')
    boundary = boundary.substr(1, boundary.size() - 2);
  return "--" + boundary + "\r\nContent-Disposition: form-data; name=\"logo\"; filename=\"" +
         file_name + "\"\r\n\r\n" + bytes + "\r\n--" + boundary + "--\r\n";
}

TEST_F(LogoTest, FileIsSentUnchangedAsTheOnePartLogo) {
  struct Case {
    const char* file_name;
    std::string bytes;
  };
  // Covers bytes with embedded NULs (the length 16 keeps them), an empty file, and content that
  // imitates a closing boundary line; each must arrive unchanged.
  const Case cases[] = {
      {"Studio Logo.webp", std::string("RIFF\0\0\0\0WEBPVP8 ", 16)},
      {"empty.png", ""},
      {"notes.txt", "not an image at all\r\n--fake-boundary--\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file_name);
    FakeService fake;
    // A 200 reply that is not JSON still yields {"ok":null}, so a successful upload does not parse
    // the body.
    fake.on("PUT", "/me/logo", text_answer(200, "stored, <b>not JSON</b>"));
    EXPECT_EQ(
        answer_line("upload_logo", upload_args(fake.url() + "/", write_file(c.file_name, c.bytes))),
        R"({"ok":null})");
    const auto requests = fake.requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto& request = requests[0];
    EXPECT_EQ(request.method, "PUT");
    EXPECT_EQ(request.raw_path, "/me/logo");
    EXPECT_EQ(request.header("Authorization"), "Bearer key");
    EXPECT_EQ(request.header("X-Varaza-App-Version"), "1.3.0");
    const std::string content_type = request.header("Content-Type");
    EXPECT_TRUE(content_type.starts_with("multipart/form-data; boundary=")) << content_type;
    // Full body equality also proves the part carries no Content-Type line of its own.
    EXPECT_EQ(request.body, expected_form_body(content_type, c.file_name, c.bytes));
  }
}

TEST_F(LogoTest, LinkIsSentUnderItsOwnName) {
  const std::string target = write_file("target.png", "png bytes");
  const fs::path link = folder_ / "my link.png";
  // The link and its target have different names; the part must be named after the link while
  // carrying the target's bytes.
  fs::create_symlink(target, link);
  FakeService fake;
  fake.on("PUT", "/me/logo", ScriptedAnswer{.status = 204});
  EXPECT_EQ(answer_line("upload_logo", upload_args(fake.url(), link.string())), R"({"ok":null})");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body,
            expected_form_body(requests[0].header("Content-Type"), "my link.png", "png bytes"));
}

TEST_F(LogoTest, ServiceAnswersDecideTheOutcome) {
  struct Case {
    const char* command;
    const char* method;
    ScriptedAnswer answer;
    std::string expected;
  };
  const char* upload = "upload_logo";
  const char* remove = "delete_account_logo";
  // 401 always becomes unauthorized whatever the body says, 403 passes appUpdateRequired through,
  // and a 400 with fileNameTooLong is passed through only for uploads; any other error becomes
  // logoUploadFailed or logoDeleteFailed with "HTTP <status> <reason>: <body>". 204, and 200 even
  // with non-JSON text, mean ok.
  const Case cases[] = {
      {upload, "PUT", json_answer(401, R"({"code":"fileNameTooLong"})"),
       R"({"err":{"code":"unauthorized"}})"},
      {remove, "DELETE", json_answer(401, "{}"), R"({"err":{"code":"unauthorized"}})"},
      {upload, "PUT", json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {remove, "DELETE", json_answer(403, R"({"code":"appUpdateRequired"})"),
       R"({"err":{"code":"appUpdateRequired"}})"},
      {upload, "PUT", json_answer(400, R"({"code":"fileNameTooLong"})"),
       R"({"err":{"code":"fileNameTooLong"}})"},
      {upload, "PUT", json_answer(400, R"({"code":"logoTooLarge"})"),
       status_failure("logoUploadFailed", R"(HTTP 400 Bad Request: {"code":"logoTooLarge"})")},
      {upload, "PUT", text_answer(400, ""),
       status_failure("logoUploadFailed", "HTTP 400 Bad Request: ")},
      {remove, "DELETE", json_answer(400, R"({"code":"fileNameTooLong"})"),
       status_failure("logoDeleteFailed", R"(HTTP 400 Bad Request: {"code":"fileNameTooLong"})")},
      {remove, "DELETE", text_answer(404, "no logo"),
       status_failure("logoDeleteFailed", "HTTP 404 Not Found: no logo")},
      {remove, "DELETE", ScriptedAnswer{.status = 204}, R"({"ok":null})"},
      {remove, "DELETE", text_answer(200, "not JSON {"), R"({"ok":null})"},
  };
  const std::string logo = write_file("logo.png", "png");
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.answer.status) + " " +
                 c.answer.body);
    FakeService fake;
    fake.on(c.method, "/me/logo", c.answer);
    // Removal takes no logoPath, so only the address and key are sent.
    const auto args = std::string(c.command) == upload
                          ? upload_args(fake.url(), logo)
                          : nlohmann::ordered_json{{"serverUrl", fake.url()}, {"apiKey", "key"}};
    EXPECT_EQ(answer_line(c.command, args), c.expected);
  }
}

TEST_F(LogoTest, RemovalSendsNoBody) {
  FakeService fake;
  fake.on("DELETE", "/me/logo", ScriptedAnswer{.status = 204});
  // Several trailing slashes are expected to collapse so the request still goes to "/me/logo".
  const nlohmann::ordered_json args = {{"serverUrl", fake.url() + "///"}, {"apiKey", "key"}};
  ASSERT_EQ(answer_line("delete_account_logo", args), R"({"ok":null})");
  const auto requests = fake.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "DELETE");
  EXPECT_EQ(requests[0].raw_path, "/me/logo");
  EXPECT_EQ(requests[0].header("Authorization"), "Bearer key");
  // Removal carries neither a body nor a Content-Type header.
  EXPECT_FALSE(requests[0].has_header("Content-Type"));
  EXPECT_EQ(requests[0].body, "");
}

TEST(LogoPartFileNameTest, LastComponentOfThePathText) {
  struct Case {
    const char* path;
    const char* name;
  };
  // Trailing slashes and "." are ignored, so "folder/./" gives folder; any path whose last
  // component is empty, "." or ".." falls back to "logo".
  const Case cases[] = {
      {"/home/me/Studio Logo.webp", "Studio Logo.webp"},
      {"logo.png", "logo.png"},
      {"a//b.png", "b.png"},
      {"folder/logo.png/", "logo.png"},
      {"folder/./", "folder"},
      {".hidden", ".hidden"},
      {"", "logo"},
      {"/", "logo"},
      {".", "logo"},
      {"..", "logo"},
      {"/photos/..", "logo"},
  };
  for (const Case& c : cases) EXPECT_EQ(account::logo_part_file_name(c.path), c.name) << c.path;
}

}  // namespace
}  // namespace varaza
