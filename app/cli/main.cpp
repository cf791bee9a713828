#include "Cli.h"
#include "Quarnel.h"
#include "words/Sentences.h"

#include <clocale>

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
    // Before anything is opened or a key word read: no user's file as descriptor 2, no core.
    tessel::startProcess();
    // The user's language for the words (LANGUAGE, LC_ALL, LC_MESSAGES, LANG); the C locale, and
    // one that is not installed, keep them in English.
    std::setlocale(LC_ALL, "");
    try {
        return tessel::cli::runCli({argv + 1, argv + argc});
    } catch (const std::exception& error) {
        std::fprintf(stderr, "tessel-cli: %s\n", tessel::describe(error).c_str());
        return tessel::cli::ExitFailed;
    }
}
