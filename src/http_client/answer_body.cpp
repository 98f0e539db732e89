#include "http_client/answer_body.hpp"

#include <algorithm>

#include "http_client/message.hpp"

namespace varaza::http {
namespace {

constexpr std::size_t kFirstPiece = 16 << 10;

// Answers that never carry a body, whatever their head says.
bool has_no_body(long status) { return status == 204 || status == 304; }

std::string over_budget(const BodyBudget& budget) {
  return "the call's answers would hold more than " + std::to_string(budget.limit()) +
         " bytes in all";
}

}  // namespace

AnswerBody::~AnswerBody() {
  if (budget_) budget_->give_back(room_taken_);
}

bool AnswerBody::start(long status, std::string_view content_encoding,
                       const std::vector<std::size_t>& declared_lengths) {
  success_ = is_success(status);
  has_body_ = !has_no_body(status);
  coding_ = content_encoding;
  // What an error answer holds is read to its message only, and held outside the call's room.
  if (!success_) {
    limit_ = std::min(limit_, kErrorBodyBytes);
    budget_ = nullptr;
  }
  if (std::adjacent_find(declared_lengths.begin(), declared_lengths.end(), std::not_equal_to<>()) !=
      declared_lengths.end()) {
    refusal_ = "the answer gives two different lengths (Content-Length " +
               std::to_string(declared_lengths.front()) + " and " +
               std::to_string(declared_lengths.back()) + ")";
  }
  decoding_ = ContentDecoding::of(content_encoding, room_);
  if (!decoding_) refusal_ = undecodable();
  if (decoding_ && !decoding_->codes() && !declared_lengths.empty()) {
    declared_length_ = declared_lengths.back();
  }
  return !refusal_;
}

bool AnswerBody::take(std::string_view received) {
  if (refusal_) return false;
  if (!decoding_->codes()) return append(received);
  if (decoding_->feed(received, [this](std::string_view decoded) { return append(decoded); })) {
    return true;
  }
  if (!refusal_ && !read_enough_) {
    refusal_ = room_.refused ? over_budget(*room_.budget) : undecodable();
  }
  return false;
}

bool AnswerBody::append(std::string_view decoded) {
  if (decoded.size() > limit_ - bytes_.size()) {
    if (!success_) {
      // An error message longer than any the service writes: its start is enough.
      bytes_.append(decoded.substr(0, limit_ - bytes_.size()));
      read_enough_ = true;
    } else {
      refusal_ = "the answer's body is longer than " + std::to_string(limit_) + " bytes";
    }
    return false;
  }
  if (decoded.size() > bytes_.capacity() - bytes_.size() && !grow(bytes_.size() + decoded.size())) {
    refusal_ = over_budget(*budget_);
    return false;
  }
  bytes_.append(decoded);
  return true;
}

// A stated length is taken at its word (within the limit), so that the body is held once;
// otherwise the room doubles, never past the limit.
bool AnswerBody::grow(std::size_t needed) {
  const std::size_t wanted =
      std::max(needed, std::min(declared_length_ && *declared_length_ >= needed
                                    ? *declared_length_
                                    : std::max(2 * bytes_.capacity(), kFirstPiece),
                                limit_));
  // The old bytes and the new room are held at once while the bytes move.
  if (budget_ && !budget_->take(wanted + 1)) return false;
  std::string larger;
  larger.reserve(wanted);
  larger.append(bytes_);
  bytes_.swap(larger);
  if (budget_) budget_->give_back(room_taken_);
  room_taken_ = budget_ ? wanted + 1 : 0;
  return true;
}

std::optional<std::string> AnswerBody::failure(bool transfer_whole) const {
  if (read_enough_) return std::nullopt;
  if (refusal_) return refusal_;
  if (!transfer_whole) return std::nullopt;
  if (has_body_ && decoding_->codes() && !decoding_->ended()) {
    return "its content coding \"" + coding_ +
           "\" is cut short: the coded answer ended early, before its coded stream's end";
  }
  return std::nullopt;
}

std::string AnswerBody::undecodable() const {
  return "its content coding \"" + coding_ + "\" cannot be decoded";
}

std::string AnswerBody::hand_over() {
  room_taken_ = 0;
  return std::move(bytes_);
}

}  // namespace varaza::http
