// Launch to first paint of the application's window, seen from outside the process: the
// X server tells when the window is mapped and when the page's pixels arrive in it.
//
//   launch_to_first_paint [--runs N] APP
//
// Needs DISPLAY (bench/launch_to_first_paint.sh provides a private one). Every run starts
// APP afresh and ends it once the page has painted; the first run meets empty caches.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

int ignore_x_errors(Display*, XErrorEvent*) { return 0; }

// The viewable top-level window with this title, if there is one yet.
std::optional<Window> find_window(Display* display, const char* title) {
  Window root_return, parent, *children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    return std::nullopt;
  }
  std::optional<Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(display, children[i], &name) && name) {
      XWindowAttributes attributes;
      if (std::strcmp(name, title) == 0 && XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// The page's background (#f6f7f9) and its heading's colour (#1f2430) are what tell a
// painted page from a window that shows nothing yet (black, white or the theme's grey).
constexpr unsigned long kPageBackground = 0xF6F7F9;
constexpr unsigned long kPageText = 0x1F2430;

struct Frame {
  bool grabbed = false;
  bool blank = false;         // one colour everywhere: nothing of the page yet
  long background_pixels = 0;
  long text_pixels = 0;
  unsigned long first_colour = 0;
  bool painted() const { return background_pixels > 30000 && text_pixels > 100; }
};

Frame grab(Display* display, Window window) {
  Frame frame;
  XImage* image = XGetImage(display, window, 0, 0, 400, 150, AllPlanes, ZPixmap);
  if (!image) return frame;
  frame.grabbed = true;
  frame.blank = true;
  const unsigned long first = XGetPixel(image, 0, 0) & 0xFFFFFF;
  for (int y = 0; y < image->height; ++y) {
    for (int x = 0; x < image->width; ++x) {
      const unsigned long pixel = XGetPixel(image, x, y) & 0xFFFFFF;
      if (pixel != first) frame.blank = false;
      if (pixel == kPageBackground) ++frame.background_pixels;
      if (pixel == kPageText) ++frame.text_pixels;
    }
  }
  frame.first_colour = first;
  XDestroyImage(image);
  return frame;
}

struct Run {
  double mapped_ms = -1;   // launch → window viewable
  double painted_ms = -1;  // launch → the page on screen
  double blank_ms = 0;     // how long the shown window showed one plain colour
  std::vector<unsigned long> blank_colours;
};

std::optional<Run> measure(Display* display, const char* app) {
  const auto start = Clock::now();
  pid_t child;
  char* argv[] = {const_cast<char*>(app), nullptr};
  if (posix_spawn(&child, app, nullptr, nullptr, argv, environ) != 0) {
    std::perror("posix_spawn");
    return std::nullopt;
  }
  Run run;
  std::optional<Window> window;
  double last_grab_ms = 0;
  while (ms_since(start) < 20000) {
    if (!window) {
      window = find_window(display, "Varaza");
      if (window) last_grab_ms = run.mapped_ms = ms_since(start);
    }
    if (window) {
      const Frame frame = grab(display, *window);
      const double now = ms_since(start);
      if (frame.grabbed && frame.painted()) {
        run.painted_ms = now;
        break;
      }
      if (frame.grabbed && frame.blank) {
        run.blank_ms += now - last_grab_ms;
        if (std::find(run.blank_colours.begin(), run.blank_colours.end(), frame.first_colour) ==
            run.blank_colours.end()) {
          run.blank_colours.push_back(frame.first_colour);
        }
      }
      last_grab_ms = now;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  if (run.painted_ms < 0) return std::nullopt;
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  int runs = 7;
  const char* app = nullptr;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) runs = std::atoi(argv[++i]);
    else app = argv[i];
  }
  if (!app || runs < 1) {
    std::fprintf(stderr, "usage: launch_to_first_paint [--runs N] APP\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);  // a window may vanish between two requests

  std::vector<double> mapped, painted;
  for (int i = 0; i < runs; ++i) {
    const auto run = measure(display, app);
    if (!run) {
      std::fprintf(stderr, "run %d: the window never painted\n", i + 1);
      return 1;
    }
    std::string colours;
    for (unsigned long colour : run->blank_colours) {
      char hex[16];
      std::snprintf(hex, sizeof hex, " #%06lx", colour);
      colours += hex;
    }
    std::printf("run %d%s: window shown %.0f ms, page painted %.0f ms, blank for %.0f ms%s\n",
                i + 1, i == 0 ? " (cold)" : "", run->mapped_ms, run->painted_ms, run->blank_ms,
                colours.empty() ? "" : (" in" + colours).c_str());
    if (i > 0 || runs == 1) {
      mapped.push_back(run->mapped_ms);
      painted.push_back(run->painted_ms);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  std::printf("median of warm runs: window shown %.0f ms, page painted %.0f ms\n", median(mapped),
              median(painted));
  XCloseDisplay(display);
  return 0;
}
