// The shell of the application with a page that is only a heading: the baseline that
// launch_to_first_paint sets the real page against.
#include "shell/shell.hpp"

namespace varaza::shell {
namespace {

const ExtraPage blank_pages[] = {
    {"/bench/blank.html",
     "<!doctype html><html><head><meta charset=\"utf-8\"><title>Varaza</title></head>"
     "<body><h1 style=\"font: bold 32px sans-serif\">Varaza</h1></body></html>"},
};

}  // namespace

const ShellProfile& shell_profile() {
  static const ShellProfile profile{.extra_pages = blank_pages, .entry_page = "bench/blank.html"};
  return profile;
}

}  // namespace varaza::shell
