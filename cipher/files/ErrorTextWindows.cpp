#include "files/ErrorText.h"

#include "files/SystemCalls.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <utility>

namespace tessel::sys {

namespace {

// The numbers the file layer and the Windows calls report that the C runtime has no words for,
// worded as on Linux so that a message reads the same on both.
constexpr std::array<std::pair<int, const char*>, 7> kWords{{
    {ELOOP, "Too many levels of symbolic links"},
    {EOPNOTSUPP, "Operation not supported"},
    {ENOTSUP, "Operation not supported"},
    {ECANCELED, "Operation canceled"},
    {ETIMEDOUT, "Connection timed out"},
    {EOVERFLOW, "Value too large for defined data type"},
    {EDQUOT, "Disk quota exceeded"},
}};

} // namespace

std::string errorText(int errorNumber) {
    for (const auto& [number, words] : kWords) {
        if (number == errorNumber) {
            return words;
        }
    }
    return std::strerror(errorNumber);
}

} // namespace tessel::sys
