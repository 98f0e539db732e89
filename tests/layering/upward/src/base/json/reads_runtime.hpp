#pragma once
// A base module reaching up into the runtime.
#include "runtime/runtime.hpp"
