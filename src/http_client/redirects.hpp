#pragma once
// The client's redirect rule: what is sent after an answer that moves a request (at most 10
// in a row; one more fails the send), and where the key goes.
//
//   answer            with a body (POST, PUT)       without one (DELETE)        a GET
//   301 302 307 308   the same request, body whole  the same request            the same GET
//   303               done: a GET of no body to the new address when the        the same GET
//                     caller reads the answer, else nothing more
//   any other         nothing more: it is the answer
//
// A request once answered 303 is never sent again, whatever follows: every later hop is the GET
// of no body. A is the first request's scheme, host and port (http and https of one host are
// two). A request with the key never leaves A: a move to anywhere else ends the send there,
// nothing sent to that address. A request without a key, or one that may follow elsewhere,
// goes on, and once a hop has left A no later hop of that send carries the key, whatever
// address it names, A included; an answer so received carries the address it came from. A
// Location holding a user name or password, or longer than 8 KiB, ends the send too.
//
// The calls of the service under this rule ({id}: a gallery's or photo's id; {kind}: audio or
// drawing). Every move within A is followed by the table above, a record after a change's 303
// read with its GET, and whatever fails there being the call's "... may have been ..." case.
//
//   call                       request                      key  success           out      body
//   gallery creation [1]       POST /galleries              yes  2xx record        ends     record
//   photo upload [1]           POST /galleries/{id}/photos  yes  2xx, 303 [2]      ends     unread
//   upload_logo                PUT /me/logo                 yes  2xx, 303          ends     unread
//   delete_account_logo        DELETE /me/logo              yes  2xx, 303          ends     unread
//   get_account_settings       GET /me                      yes  2xx record        ends     record
//   update_notification_email  PUT /me                      yes  2xx record        ends     record
//   list_languages             GET /languages               no   2xx record        follows  record
//   update_language            PUT /me/language             yes  2xx record        ends     record
//   list_galleries             GET /galleries               yes  2xx record        ends     record
//   delete_gallery             DELETE /galleries/{id}       yes  2xx, 303          ends     unread
//   unlock_gallery             PUT /galleries/{id}/unlock   yes  2xx, 303          ends     unread
//   fetch_selections           GET .../selections           yes  2xx record        ends     record
//   fetch_annotated_photos     GET .../annotated-photos     yes  2xx record        ends     record
//   annotation media [3]       GET .../annotation/{kind}    yes  2xx not 206, 226  follows  media
//
//   303: the service's own, at A, ending the call as done.
//   [1] of publish_gallery, which stops before any photo when the creation fails.
//   [2] tried three times in all after a transport failure, 408, 429 or 5xx; never after a 303.
//   [3] of download_annotations and export_selected; each its own client.
//   out: what a move to another address makes of the call.
//   ends: nothing is sent there; the call fails with its fallback case naming the address and
//     saying the key is sent only to the service's address ("... may have been ..." after A's
//     own 303), and is never tried again.
//   follows: the move is followed there without the key (a service may keep media behind a
//     content network and send each media request to its signed address); a status from there
//     other than a 2xx is the fallback naming that address.
//   record: a coded body broken or stopping before its coded stream's end, an unknown coding, or
//     two different Content-Lengths is a body error (the fallback, naming the coding; "... may
//     have been ..." after a change); a body past kMaxAnswerBodyBytes is refused, the detail
//     saying so. A ranged or unframed body is read as it came: a record cut there is not JSON.
//   unread: the answer's body is not looked at, whatever it is.
//   media: a body coded and cut or broken, a 200 with Content-Range, two different
//     Content-Lengths, a body with neither a length nor chunked framing, one past
//     kMaxAnswerBodyBytes, or one the call's media budget (kMaxCallMediaBytes in all) has no
//     room for, is that photo's failure with a detail saying so; the existing file keeps its
//     bytes.
#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <variant>

#include "http_client/message.hpp"
#include "result/expected.hpp"

namespace varaza::http {

// Whether a request that went with the key to `first` may take it on to `next`: they share
// scheme, host and port (letter case aside, a default port written or not, an IPv6 host however
// it is written). An address that cannot be read keeps nothing.
bool keeps_key(std::string_view first, std::string_view next);

// `address` as a text shows it: without the user name and password its authority may hold.
std::string shown_address(std::string_view address);

// One request of a send, as it goes to one address: the caller's request under its own method
// with its body, or the GET of no body that reads a 303's answer; with the key or without.
struct Hop {
  std::string url;
  std::string method;
  bool with_body = true;
  bool with_key = true;
};

// An answer that moves the request: a 301, 302, 307 or 308 naming a Location, or any 303.
struct SentElsewhere {
  long status = 0;
  std::string location;  // as the answer wrote it; may be empty for a 303
};

// What one request to one address ends in.
using Reply = std::variant<Response, SentElsewhere>;

Reply reply_of(Response answer);

// The client's text for a request that got no answer.
std::string sending_failure(std::string_view cause);

// Sends the hop, following nothing, within `time_left`: its answer as it came, or the client's
// text.
using SendOnce = std::function<Expected<Response, std::string>(
    const Hop& hop, std::chrono::milliseconds time_left)>;

// `request` sent through `send_once` and moved as the table says, within 10 redirects and
// `total_timeout` in all.
Expected<Response, SendFailure> follow_redirects(const Request& request,
                                                 std::chrono::milliseconds total_timeout,
                                                 const SendOnce& send_once);

}  // namespace varaza::http
