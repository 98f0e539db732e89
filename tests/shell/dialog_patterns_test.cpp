#include "shell/dialog_patterns.hpp"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

namespace varaza::shell {
namespace {

TEST(DialogPatterns, LettersMatchEitherCaseAndTheRestLiterally) {
  EXPECT_EQ(case_insensitive_pattern("jpg"), "*.[jJ][pP][gG]");
  EXPECT_EQ(case_insensitive_pattern("TIFF"), "*.[Tt][Ii][Ff][Ff]");
  EXPECT_EQ(case_insensitive_pattern("mp4"), "*.[mM][pP]4");
  EXPECT_EQ(case_insensitive_pattern("a*?"), "*.[aA][*][?]");
}

// What GTK itself makes of the patterns, the way the file chooser filters names.
TEST(DialogPatterns, GtkFiltersAcceptTheExtensionInAnyCase) {
  const struct {
    const char* name;
    bool shown;
  } cases[] = {
      {"logo.png", true}, {"LOGO.PNG", true},  {"Logo.Png", true}, {"logo.png.txt", false},
      {"logopng", false}, {"logo.jpg", false}, {".png", true},  // a dot file still ends in ".png"
  };
  GtkFileFilter* filter = gtk_file_filter_new();
  g_object_ref_sink(filter);
  gtk_file_filter_add_pattern(filter, case_insensitive_pattern("png").c_str());
  for (const auto& c : cases) {
    GtkFileFilterInfo info{};
    info.contains = GTK_FILE_FILTER_DISPLAY_NAME;
    info.display_name = c.name;
    EXPECT_EQ(gtk_file_filter_filter(filter, &info) == TRUE, c.shown) << c.name;
  }
  g_object_unref(filter);
}

}  // namespace
}  // namespace varaza::shell
