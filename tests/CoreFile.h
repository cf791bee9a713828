// What a process's core holds: a child runs some work, aborts with core dumps on, and the test
// searches its core for secrets that must not be there.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tessel::test {

/// How a child ended that ran body in folder (its current directory there) and then aborted, and
/// the core it left in folder. The child first raises its own core limit as far as it may, so
/// that only body can stop a core; body may also end the child itself, with a status of its own.
struct AbortedChild {
    int status = 0;
    std::optional<std::string> core;

    bool aborted() const { return WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT; }
    /// The status body ended the child with, or -1 where it did not.
    int exitStatus() const { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }
};

inline AbortedChild abortAfter(const std::filesystem::path& folder, const std::function<void()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        if (::chdir(folder.c_str()) != 0) {
            ::_exit(120);
        }
        struct rlimit limit {};
        ::getrlimit(RLIMIT_CORE, &limit);
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_CORE, &limit);
        body();
        std::abort();
    }
    AbortedChild ended;
    ::waitpid(child, &ended.status, 0);
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with("core")) {
            std::ifstream in(entry.path(), std::ios::binary);
            ended.core = std::string(std::istreambuf_iterator<char>(in), {});
            std::filesystem::remove(entry.path());
        }
    }
    return ended;
}

/// Whether the core holds bytes anywhere.
inline bool holds(const std::string& core, std::span<const std::uint8_t> bytes) {
    return std::search(core.begin(), core.end(), bytes.begin(), bytes.end(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }) != core.end();
}

inline bool holds(const std::string& core, std::string_view bytes) {
    return core.find(bytes) != std::string::npos;
}

/// Key words for such a test, stored with each byte's bits flipped by this mask, so that the
/// test's own code and data hold no copy of them for a core to show.
inline constexpr auto kWordMask = static_cast<char>(0xa5);

/// A masked word in clear, as Text (a guarded one where the clear word must stay out of cores).
template <typename Text = std::string> Text unmasked(const char* masked) {
    Text word;
    for (const char* c = masked; *c != '\0'; ++c) {
        word.push_back(static_cast<char>(*c ^ kWordMask));
    }
    return word;
}

} // namespace tessel::test
