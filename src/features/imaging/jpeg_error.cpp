/*
 * Replaces two callbacks of libjpeg's standard error manager. Errors, and the few warnings listed
 * in on_message, format libjpeg's message into the trap and longjmp to trap.jump. All other
 * warnings and trace output are ignored.
 */
#include "imaging/jpeg_error.hpp"

#include <jerror.h>

namespace varaza::imaging {
namespace {

[[noreturn]] void jump_with_message(j_common_ptr info) {
  // The cast is valid because the manager is the trap's first member.
  auto* trap = reinterpret_cast<JpegErrorTrap*>(info->err);
  (*info->err->format_message)(info, trap->message);
  std::longjmp(trap->jump, 1);
}

void on_error(j_common_ptr info) { jump_with_message(info); }

void on_message(j_common_ptr info, int level) {
  // libjpeg passes level -1 for warnings and 0 or more for trace output.
  if (level != -1) return;  // trace output
  switch (info->err->msg_code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    // jump_with_message never returns, so these cases do not fall through into default.
    case JWRN_MUST_RESYNC: jump_with_message(info);
    default: return;
  }
}

}  // namespace

jpeg_error_mgr* install_error_trap(JpegErrorTrap& trap) {
  jpeg_error_mgr* manager = jpeg_std_error(&trap.manager);
  manager->error_exit = on_error;
  manager->emit_message = on_message;
  trap.message[0] = '\0';
  return manager;
}

}  // namespace varaza::imaging
