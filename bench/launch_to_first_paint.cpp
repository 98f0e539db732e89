// Launch to first paint of the application's window, seen from outside the process: the
// X server tells when the window is mapped and when the page's pixels arrive in it.
//
//   launch_to_first_paint [--runs N] APP [APP...]
//
// Needs DISPLAY (bench/launch_to_first_paint.sh provides a private one). Every run starts
// each APP afresh, in turn, and ends it once its page has painted; the first run meets
// empty caches. With several APPs their medians are set side by side.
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
      if (std::strcmp(name, title) == 0 &&
          XGetWindowAttributes(display, children[i], &attributes) &&
          attributes.map_state == IsViewable) {
        found = children[i];
      }
      XFree(name);
    }
  }
  if (children) XFree(children);
  return found;
}

// A window that shows nothing yet is one plain colour (black, white or the theme's grey);
// a page has painted once its text stands out from its background.
struct Frame {
  bool grabbed = false;
  bool blank = false;     // one colour everywhere: nothing of the page yet
  long other_pixels = 0;  // pixels not of the top-left pixel's colour
  unsigned long first_colour = 0;
  bool painted() const { return other_pixels > 100; }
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
      if (pixel != first) {
        frame.blank = false;
        ++frame.other_pixels;
      }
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
  std::vector<const char*> apps;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
      runs = std::atoi(argv[++i]);
    else
      apps.push_back(argv[i]);
  }
  if (apps.empty() || runs < 1) {
    std::fprintf(stderr, "usage: launch_to_first_paint [--runs N] APP [APP...]\n");
    return 2;
  }
  Display* display = XOpenDisplay(nullptr);
  if (!display) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  XSetErrorHandler(ignore_x_errors);  // a window may vanish between two requests

  std::vector<std::vector<double>> mapped(apps.size()), painted(apps.size()), blank(apps.size());
  for (int i = 0; i < runs; ++i) {
    for (std::size_t a = 0; a < apps.size(); ++a) {
      const auto run = measure(display, apps[a]);
      if (!run) {
        std::fprintf(stderr, "%s, run %d: the window never painted\n", apps[a], i + 1);
        return 1;
      }
      std::string colours;
      for (unsigned long colour : run->blank_colours) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " #%06lx", colour);
        colours += hex;
      }
      std::printf("%s run %d%s: window shown %.0f ms, page painted %.0f ms, blank for %.0f ms%s\n",
                  apps[a], i + 1, i == 0 ? " (cold)" : "", run->mapped_ms, run->painted_ms,
                  run->blank_ms, colours.empty() ? "" : (" in" + colours).c_str());
      if (i > 0 || runs == 1) {
        mapped[a].push_back(run->mapped_ms);
        painted[a].push_back(run->painted_ms);
        blank[a].push_back(run->blank_ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  for (std::size_t a = 0; a < apps.size(); ++a) {
    std::printf(
        "median of warm runs, %s: window shown %.0f ms, page painted %.0f ms, blank %.0f ms",
        apps[a], median(mapped[a]), median(painted[a]), median(blank[a]));
    if (a > 0) {
      std::printf(" (%+.0f %% painted against the first)",
                  100.0 * (median(painted[a]) / median(painted[0]) - 1.0));
    }
    std::printf("\n");
  }
  XCloseDisplay(display);
  return 0;
}
