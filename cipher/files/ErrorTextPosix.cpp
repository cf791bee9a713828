#include "files/ErrorText.h"

#include <cstring>

namespace tessel::sys {

std::string errorText(int errorNumber) {
    return std::strerror(errorNumber);
}

} // namespace tessel::sys
