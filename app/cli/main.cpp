#include "Cli.h"
#include "files/FileSystem.h"
#include "words/Sentences.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // Before anything is opened: a closed stderr must not make a user's file descriptor 2.
    tessel::guardStandardStreams();
    try {
        return tessel::cli::runCli({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessel-cli: %s\n", tessel::describe(error).c_str());
        return tessel::cli::ExitFailed;
    }
}
