#pragma once
// libjpeg reports failures through callbacks that must not return; this trap turns them
// into a longjmp back to the caller's setjmp, with the library's own message.
#include <csetjmp>
#include <cstddef>
#include <cstdio>

#include <jpeglib.h>

namespace varaza::imaging {

struct JpegErrorTrap {
  jpeg_error_mgr manager;  // first, so libjpeg's pointer to it is a pointer to the trap
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Makes `trap` the error manager to assign to a libjpeg object's `err`. Errors jump to
// trap.jump; so do the warnings that mean image data is missing or damaged (a truncated
// file, a broken entropy-coded segment), which libjpeg would otherwise paper over with
// grey rows. Other warnings and trace messages are dropped (an inconsistent progression is
// refused by the scans' charge, for every route to libjpeg).
jpeg_error_mgr* install_error_trap(JpegErrorTrap& trap);

}  // namespace varaza::imaging
