// close_window TITLE: asks the top-level window named TITLE to close, as a window
// manager's close button does (WM_DELETE_WINDOW). Exits 1 when there is no such window.
#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: close_window TITLE\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  // Only the root's direct children are searched, and the first whose name matches exactly is
  // used.
  Window root, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
    for (unsigned i = 0; i < count && !found; ++i) {
      char* name = nullptr;
      if (XFetchName(display, children[i], &name) && name) {
        if (std::strcmp(name, argv[1]) == 0) found = children[i];
        XFree(name);
      }
    }
    if (children) XFree(children);
  }
  if (found) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = found;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    // Format 32 makes data.l hold the WM_DELETE_WINDOW atom and a timestamp, as a close request
    // from a window manager carries them.
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(display, found, False, NoEventMask, &event);
  }
  // XCloseDisplay flushes the output buffer, so the sent event leaves before the program exits.
  XCloseDisplay(display);
  // Exits 0 once the request is sent, 1 without a display or a match, and 2 on wrong usage.
  return found ? 0 : 1;
}
