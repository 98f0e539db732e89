/*
 * Turns an answer body's bytes into UTF-8 text. A byte-order mark is checked first, then the
 * Content-Type's charset parameter picks the decoder: UTF-8, UTF-16 in either byte order,
 * windows-1252 for the Latin-1 and ASCII labels, or iconv for any other name the platform knows.
 * Unknown labels fall back to UTF-8. Bytes that no path can read become U+FFFD, and iconv's output
 * goes through from_utf8 again, so every result is checked as UTF-8.
 */
#include "http_client/http_client.hpp"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <optional>

namespace varaza::http {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Encodes one code point as one to four bytes; U+00E9, for instance, gives C3 A9. Callers pass
// only values up to U+10FFFF.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Each malformed sequence (its longest valid start) becomes one U+FFFD.
std::string from_utf8(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    auto lead = static_cast<unsigned char>(in[i]);
    if (lead < 0x80) {
      out += in[i++];
      continue;
    }
    // `needed` counts the continuation bytes, and lower..upper bounds the first of them. The
    // narrower bounds for E0, ED, F0 and F4 shut out overlong forms, surrogates and code points
    // past U+10FFFF. A lead byte of 80..C1 or F5..FF leaves `needed` at 0.
    int needed = 0;
    unsigned char lower = 0x80, upper = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF)
      needed = 1;
    else if (lead == 0xE0)
      needed = 2, lower = 0xA0;
    else if (lead == 0xED)
      needed = 2, upper = 0x9F;
    else if (lead >= 0xE1 && lead <= 0xEF)
      needed = 2;
    else if (lead == 0xF0)
      needed = 3, lower = 0x90;
    else if (lead == 0xF4)
      needed = 3, upper = 0x8F;
    else if (lead >= 0xF1 && lead <= 0xF3)
      needed = 3;
    std::size_t next = i + 1;
    // With `needed` at 0, a stray lead byte is never complete, so it becomes one U+FFFD and `i`
    // moves on by one.
    bool complete = needed > 0;
    for (int k = 0; k < needed; ++k, ++next) {
      auto byte = next < in.size() ? static_cast<unsigned char>(in[next]) : 0;
      if (next >= in.size() || byte < lower || byte > upper) {
        complete = false;
        break;
      }
      // Only the first continuation byte has the narrowed range; the rest take 80..BF.
      lower = 0x80, upper = 0xBF;
    }
    if (complete)
      out.append(in.substr(i, next - i));
    else
      append_utf8(out, kReplacement);
    // On failure `next` stops at the offending byte rather than past it, so that byte starts a
    // sequence of its own. E2 82 41 gives U+FFFD and then "A".
    i = next;
  }
  return out;
}

std::string from_utf16(std::string_view in, bool big_endian) {
  std::string out;
  out.reserve(in.size());
  auto unit_at = [&](std::size_t i) -> char32_t {
    auto a = static_cast<unsigned char>(in[i]), b = static_cast<unsigned char>(in[i + 1]);
    // Two bytes make one code unit in the order chosen by `big_endian`.
    return big_endian ? (a << 8 | b) : (b << 8 | a);
  };
  std::size_t i = 0;
  for (; i + 1 < in.size(); i += 2) {
    char32_t unit = unit_at(i);
    // A high surrogate followed by a low one forms a single code point: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600. The `i + 3` test makes sure a second unit exists.
    if (unit >= 0xD800 && unit <= 0xDBFF && i + 3 < in.size()) {
      char32_t low = unit_at(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
        i += 2;
        continue;
      }
    }
    // A surrogate with no partner is written as U+FFFD rather than encoded on its own.
    append_utf8(out, unit >= 0xD800 && unit <= 0xDFFF ? kReplacement : unit);
  }
  if (i < in.size()) append_utf8(out, kReplacement);  // an odd byte at the end
  return out;
}

// Latin-1 labels mean windows-1252 on the web; these are its differences in 0x80..0x9F.
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::string from_windows_1252(std::string_view in) {
  std::string out;
  out.reserve(in.size());
  for (char c : in) {
    auto byte = static_cast<unsigned char>(c);
    // Only 0x80..0x9F are looked up in the table; every other byte is its own code point, so 0xE9
    // becomes U+00E9.
    append_utf8(out, byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : byte);
  }
  return out;
}

// Closes the descriptor on every return from from_other once iconv_open has succeeded.
struct IconvCloser {
  iconv_t descriptor;
  ~IconvCloser() { iconv_close(descriptor); }
};

// Any other character set the platform knows; none when it does not know the name.
std::optional<std::string> from_other(std::string_view in, const std::string& label) {
  iconv_t descriptor = iconv_open("UTF-8", label.c_str());
  if (descriptor == reinterpret_cast<iconv_t>(-1)) return std::nullopt;
  IconvCloser closer{descriptor};
  std::string out;
  char buffer[4096];
  char* input = const_cast<char*>(in.data());
  std::size_t input_left = in.size();
  // Output arrives in 4 KiB chunks. E2BIG only means the buffer filled, so the loop appends it and
  // goes on. A successful call leaves `input_left` at 0, which ends the loop.
  while (input_left > 0) {
    char* output = buffer;
    std::size_t output_left = sizeof buffer;
    std::size_t done = iconv(descriptor, &input, &input_left, &output, &output_left);
    out.append(buffer, static_cast<std::size_t>(output - buffer));
    if (done != static_cast<std::size_t>(-1) || errno == E2BIG) continue;
    append_utf8(out, kReplacement);
    // EILSEQ marks an invalid byte, which is replaced and skipped so conversion can resume. Any
    // other error writes its single U+FFFD and stops.
    if (errno != EILSEQ) break;  // a sequence cut short at the end
    ++input;
    --input_left;
  }
  return out;
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

std::string_view trimmed(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The lower-cased charset parameter of a Content-Type, or "".
std::string charset_of(std::string_view content_type) {
  // The media type before the first ";" is skipped, and the first parameter named charset, in any
  // case, wins. For example, `text/plain; Charset="UTF-8"` gives "utf-8".
  std::size_t semicolon = content_type.find(';');
  while (semicolon != std::string_view::npos) {
    content_type.remove_prefix(semicolon + 1);
    semicolon = content_type.find(';');
    std::string_view parameter = trimmed(content_type.substr(0, semicolon));
    auto equals = parameter.find('=');
    if (equals == std::string_view::npos ||
        lower(trimmed(parameter.substr(0, equals))) != "charset") {
      continue;
    }
    std::string_view value = trimmed(parameter.substr(equals + 1));
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
      value = value.substr(1, value.size() - 2);
    }
    return lower(trimmed(value));
  }
  return {};
}

bool one_of(const std::string& label, std::initializer_list<std::string_view> names) {
  return std::find(names.begin(), names.end(), label) != names.end();
}

}  // namespace

std::string decode_text(std::string_view bytes, std::string_view content_type) {
  // A byte-order mark overrides any charset label and is itself dropped from the text.
  if (bytes.starts_with("\xEF\xBB\xBF")) return from_utf8(bytes.substr(3));
  if (bytes.starts_with("\xFE\xFF")) return from_utf16(bytes.substr(2), true);
  if (bytes.starts_with("\xFF\xFE")) return from_utf16(bytes.substr(2), false);

  const std::string label = charset_of(content_type);
  if (label.empty() || one_of(label, {"utf-8", "utf8", "unicode-1-1-utf-8"}))
    return from_utf8(bytes);
  // A bare "utf-16" label with no byte-order mark is read as little-endian.
  if (one_of(label, {"utf-16le", "utf-16", "ucs-2", "unicode", "csunicode", "iso-10646-ucs-2"})) {
    return from_utf16(bytes, false);
  }
  if (one_of(label, {"utf-16be", "unicodefffe"})) return from_utf16(bytes, true);
  if (one_of(label, {"iso-8859-1", "latin1", "l1", "us-ascii", "ascii", "windows-1252", "cp1252",
                     "x-cp1252", "iso8859-1", "iso_8859-1", "iso88591", "cp819", "ibm819",
                     "csisolatin1", "iso-ir-100", "ansi_x3.4-1968"})) {
    return from_windows_1252(bytes);
  }
  // From one of its own names for UTF-8 the platform's converter lets some malformed
  // sequences through, so what it gives is checked like any other UTF-8.
  if (auto converted = from_other(bytes, label)) return from_utf8(*converted);
  // A label the platform cannot open is read as UTF-8.
  return from_utf8(bytes);
}

}  // namespace varaza::http
