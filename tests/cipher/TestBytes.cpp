// The cipher tests' helpers that need nothing of the system's but files read and written whole:
// built for Windows too, where the rest of TestSupport.cpp has no counterpart yet.
#include "TestSupport.h"

#include <algorithm>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace tessel::test {

std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + path);
    }
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void writeAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
}

bool overwrittenFromStart(const std::string& kept, const std::string& input) {
    const std::size_t zeros = std::min(kept.find_first_not_of('\0'), kept.size());
    return kept.size() == input.size() && kept.compare(zeros, std::string::npos, input, zeros) == 0;
}

std::string randomBytes(std::size_t n, std::uint32_t seed) {
    std::mt19937 engine(seed);
    std::string bytes(n, '\0');
    for (auto& c : bytes) {
        c = static_cast<char>(engine() & 0xFF);
    }
    return bytes;
}

std::string vectorPlain(std::size_t n) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) {
        bytes[i] = static_cast<char>(((i * 7 + 3) ^ (i >> 8)) & 0xFF);
    }
    return bytes;
}

std::string vectorFile(const std::string& name) {
    return readAll(std::string(TESSEL_VECTORS_DIR) + "/" + name);
}

} // namespace tessel::test
