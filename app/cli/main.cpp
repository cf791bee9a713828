#include "Cli.h"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    try {
        return tessel::cli::runCli({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessel-cli: %s\n", error.what());
        return tessel::cli::ExitFailed;
    }
}
