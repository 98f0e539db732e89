// Peak memory of one call's annotation media: `download_annotations` through
// build/varaza-invoke, in a process of its own, of photos whose audio is each a small gzip
// stream of many zero bytes. However many photos and however large their audio, the call's
// media stay within kMaxCallMediaBytes (512 MiB) and what does not fit fails its photo; the
// peak also holds what the allocator keeps of freed buffers.
//
//   varaza-bench-media [photos = 6] [MiB of audio each = 160]
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "invoke_child.hpp"

namespace {

// `mebibytes` MiB of zero bytes, gzip-coded, made a piece at a time.
std::string gzip_of_zeros(std::size_t mebibytes) {
  z_stream stream{};
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 9, Z_DEFAULT_STRATEGY);
  const std::string zeros(std::size_t{1} << 20, '\0');
  std::string coded;
  char out[1 << 16];
  for (std::size_t i = 0; i <= mebibytes; ++i) {
    const bool last = i == mebibytes;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
    stream.avail_in = last ? 0 : static_cast<uInt>(zeros.size());
    do {
      stream.next_out = reinterpret_cast<Bytef*>(out);
      stream.avail_out = sizeof out;
      deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
      coded.append(out, sizeof out - stream.avail_out);
    } while (stream.avail_out == 0);
  }
  deflateEnd(&stream);
  return coded;
}

std::string download_args(const std::string& server_url, const std::string& folder, int photos) {
  std::string selections;
  for (int i = 0; i < photos; ++i) {
    if (i > 0) selections += ",";
    selections += R"({"id":"p)" + std::to_string(i) + R"(","fileName":"IMG_)" + std::to_string(i) +
                  R"(.jpg","annotation":{"text":null,"hasAudio":true,"audioExtension":"m4a",)"
                  R"("hasDrawing":false}})";
  }
  return R"({"serverUrl":")" + server_url + R"(","galleryId":"g1","apiKey":"bench-key",)" +
         R"("sourceFolder":")" + folder + R"(","selections":[)" + selections +
         R"(],"overwriteFileNames":[],"skipFileNames":[]})";
}

}  // namespace

int main(int argc, char** argv) {
  using namespace varaza::bench;
  const int photos = argc > 1 ? std::atoi(argv[1]) : 6;
  const std::size_t mebibytes = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 160;
  const ChildService service = serve_in_child([&](varaza::testing::FakeService& fake) {
    const std::string coded = gzip_of_zeros(mebibytes);
    for (int i = 0; i < photos; ++i) {
      fake.on("GET", "/galleries/g1/photos/p" + std::to_string(i) + "/annotation/audio",
              {200, {{"Content-Encoding", "gzip"}}, coded});
    }
  });
  char folder[] = "/tmp/varaza-bench-media-XXXXXX";
  if (!::mkdtemp(folder)) return 1;
  const ChildRun run =
      run_command("download_annotations", download_args(service.url, folder, photos));
  stop(service);
  std::filesystem::remove_all(folder);
  const std::size_t finished = run.output.rfind(R"({"status":"finished")");
  if (finished == std::string::npos) {
    std::fprintf(stderr, "unexpected output: %.300s\n", run.output.c_str());
    return 1;
  }
  std::printf("%d photos, audio of %zu MiB each (gzip)\n", photos, mebibytes);
  std::printf("%.*s\n", static_cast<int>(run.output.find('}', finished) + 1 - finished),
              run.output.c_str() + finished);
  std::printf("peak of the call: %.1f MiB (aim: under 600 MiB)\n", mib(run.peak_bytes));
  return 0;
}
