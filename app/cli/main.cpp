#include "Cli.h"
#include "FileSystem.h"
#include "SystemCalls.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // Before anything is opened: a closed stderr must not make a user's file descriptor 2.
    tessel::guardStandardStreams();
    // Before a key word is read: a crash must leave no core holding it.
    tessel::sys::disableCoreDumps();
    try {
        return tessel::cli::runCli({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessel-cli: %s\n", error.what());
        return tessel::cli::ExitFailed;
    }
}
