#pragma once
// One answer's body as it arrives: its content coding undone, held within its limits, and
// judged whole or not once the transfer has ended.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http_client/body_budget.hpp"
#include "http_client/content_coding.hpp"

namespace varaza::http {

// How much of an answer that is not a success (not 2xx) is read: enough for any message of the
// service; the rest is left unread.
inline constexpr std::size_t kErrorBodyBytes = std::size_t{64} << 10;

class AnswerBody {
 public:
  // `limit`: the most decoded bytes of a success's body; `budget`: the room the call's bodies
  // share, or none.
  AnswerBody(std::size_t limit, BodyBudget* budget) : limit_(limit), budget_(budget) {
    room_.budget = budget;
  }
  ~AnswerBody();
  AnswerBody(const AnswerBody&) = delete;
  AnswerBody& operator=(const AnswerBody&) = delete;

  // The final head has arrived: its status, its Content-Encoding and every Content-Length it
  // gave. False when the body is refused unread: two lengths that differ (its end, and so the
  // next answer's start, cannot be known) or a coding that cannot be undone.
  bool start(long status, std::string_view content_encoding,
             const std::vector<std::size_t>& declared_lengths);
  // The next bytes as they came; false ends the transfer.
  bool take(std::string_view received);

  // Why the body cannot be read, once the transfer has ended: what ended it early, a coded
  // stream that did not reach its end, or, when the transfer itself broke off
  // (`transfer_whole` false), std::nullopt for the transport's own text to tell.
  std::optional<std::string> failure(bool transfer_whole) const;
  // Whether the transfer was ended on purpose with enough of a message read.
  bool read_enough() const { return read_enough_; }

  // The decoded bytes; their room stays taken from the budget, for the caller holds them.
  std::string hand_over();

 private:
  bool append(std::string_view decoded);
  bool grow(std::size_t needed);
  std::string undecodable() const;

  std::size_t limit_;
  BodyBudget* budget_;
  DecoderRoom room_;  // outlives the decoders
  std::optional<ContentDecoding> decoding_ = ContentDecoding();
  std::string coding_;  // the Content-Encoding as the answer wrote it
  std::string bytes_;
  std::size_t room_taken_ = 0;  // for bytes_, from the budget
  bool success_ = true;
  bool has_body_ = true;
  std::optional<std::size_t> declared_length_;
  std::optional<std::string> refusal_;
  bool read_enough_ = false;
};

}  // namespace varaza::http
