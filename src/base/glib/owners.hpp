#pragma once
// Ownership of GLib/GObject handles.
#include <glib-object.h>

#include <memory>

namespace varaza::glib {

struct GObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectUnref>;

// The owner of a reference that its type's own function lets go of: GLib's values and
// the boxed types of the libraries built on it.
template <class T, void (*Release)(T*)>
struct ReleaseWith {
  void operator()(T* value) const { Release(value); }
};
template <class T, void (*Release)(T*)>
using OwnedBy = std::unique_ptr<T, ReleaseWith<T, Release>>;

using GVariantPtr = OwnedBy<GVariant, g_variant_unref>;
using GBytesPtr = OwnedBy<GBytes, g_bytes_unref>;
using GErrorPtr = OwnedBy<GError, g_error_free>;

struct GFree {
  void operator()(gpointer memory) const { g_free(memory); }
};
using GCharPtr = std::unique_ptr<char, GFree>;

}  // namespace varaza::glib
