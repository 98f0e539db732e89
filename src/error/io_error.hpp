#pragma once
// The text of a file-system failure as every AppError `detail` carries it.
#include <string>

namespace varaza {

// The system's message for `errnum` in the "C" locale (whatever locale the window set),
// then " (os error <errnum>)".
std::string io_error_text(int errnum);

}  // namespace varaza
