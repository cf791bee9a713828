// The system's words for an error number, as the C library gives them on Linux. Windows' C
// runtime has none for the POSIX numbers beyond its own few (it says "Unknown error" for a link
// refused or an operation not supported), so there the same words come from a table of ours.
#pragma once

#include <string>

namespace tessel::sys {

std::string errorText(int errorNumber);

} // namespace tessel::sys
