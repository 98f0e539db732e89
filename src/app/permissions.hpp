#pragma once
// The plug-in commands the application's page may call, resolved from the permission sets
// its one capability grants.
#include "shell/context.hpp"

namespace varaza {

// The capability: the window "main", the application's own pages, and the sets
// "core:default", "dialog:default" and "opener:default".
shell::AccessList resolved_access_list();

}  // namespace varaza
