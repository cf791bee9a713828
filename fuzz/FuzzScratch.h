// A scratch folder for the fuzz targets' files. The process's current directory stays where
// libFuzzer started, so that corpus and artifact paths given relative to it keep working.
#pragma once

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace tessel::fuzz {

/// The path of name in this process's scratch folder, made on first use.
inline std::string inScratch(const std::string& name) {
    static const std::string dir = [] {
        char pattern[] = "/tmp/tessel-fuzz.XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        return std::string(pattern);
    }();
    return dir + "/" + name;
}

} // namespace tessel::fuzz
