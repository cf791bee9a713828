#include "CommandLine.h"

#include <array>

namespace tessel::cli {

namespace {

struct OptionSpec {
    const char* longName; // without "--"
    char shortName;       // 0 when there is none
    bool takesValue;
};

constexpr std::array<OptionSpec, 7> kOptions{{
    {"output", 'o', true},
    {"recursive", 'r', false},
    {"owner", 0, true},
    {"backup", 0, true},
    {"wipe", 0, false},
    {"help", 'h', false},
    {"version", 0, false},
}};

const OptionSpec* findLong(const std::string& name) {
    for (const auto& option : kOptions) {
        if (name == option.longName) {
            return &option;
        }
    }
    return nullptr;
}

const OptionSpec* findShort(char name) {
    for (const auto& option : kOptions) {
        if (option.shortName != 0 && option.shortName == name) {
            return &option;
        }
    }
    return nullptr;
}

std::string displayName(const OptionSpec& option) {
    return std::string("--") + option.longName;
}

class Parser {
public:
    explicit Parser(const std::vector<std::string>& args) : m_args(args) {}

    ParseResult run() {
        std::vector<std::string> positional;
        bool optionsEnded = false;
        for (m_index = 0; m_index < m_args.size(); ++m_index) {
            const std::string& arg = m_args[m_index];
            if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
                positional.push_back(arg);
            } else if (arg == "--") {
                optionsEnded = true;
            } else if (arg.rfind("--", 0) == 0) {
                parseLong(arg.substr(2));
            } else {
                parseShort(arg);
            }
        }

        ParseResult result;
        if (m_help) {
            result.kind = ParseResult::Kind::Help;
            return result;
        }
        if (m_version) {
            result.kind = ParseResult::Kind::Version;
            return result;
        }
        if (m_error.empty()) {
            assemble(positional);
        }
        if (!m_error.empty()) {
            result.error = m_error;
            return result;
        }
        result.kind = ParseResult::Kind::Run;
        result.commandLine = m_commandLine;
        return result;
    }

private:
    void fail(const std::string& error) {
        if (m_error.empty()) {
            m_error = error;
        }
    }

    void parseLong(const std::string& body) {
        const auto equals = body.find('=');
        const std::string name = body.substr(0, equals);
        const OptionSpec* option = findLong(name);
        if (option == nullptr) {
            fail("unknown option --" + name);
            return;
        }
        if (equals != std::string::npos) {
            if (!option->takesValue) {
                fail(displayName(*option) + " takes no value");
                return;
            }
            apply(*option, body.substr(equals + 1));
        } else if (option->takesValue) {
            applyNextValue(*option);
        } else {
            apply(*option, {});
        }
    }

    // Short options may be bundled ("-h") and a value may follow directly ("-oOUT").
    void parseShort(const std::string& arg) {
        for (std::size_t i = 1; i < arg.size(); ++i) {
            const OptionSpec* option = findShort(arg[i]);
            if (option == nullptr) {
                fail(std::string("unknown option -") + arg[i]);
                return;
            }
            if (!option->takesValue) {
                apply(*option, {});
                continue;
            }
            if (i + 1 < arg.size()) {
                apply(*option, arg.substr(i + 1));
            } else {
                applyNextValue(*option);
            }
            return;
        }
    }

    void applyNextValue(const OptionSpec& option) {
        if (m_index + 1 >= m_args.size()) {
            fail(displayName(option) + " needs a value");
            return;
        }
        ++m_index;
        apply(option, m_args[m_index]);
    }

    void apply(const OptionSpec& option, const std::string& value) {
        const std::string name = option.longName;
        if (name == "help") {
            m_help = true;
        } else if (name == "version") {
            m_version = true;
        } else if (name == "wipe") {
            m_commandLine.wipe = true;
        } else if (name == "recursive") {
            m_commandLine.recursive = true;
        } else {
            std::optional<std::string>& slot = name == "output"  ? m_commandLine.output
                                               : name == "owner" ? m_commandLine.owner
                                                                 : m_commandLine.backup;
            // A second value would silently win over the first: for a tool that deletes its
            // input, guessing which one the user meant is not ours to do.
            if (slot) {
                fail(displayName(option) + " given twice");
            } else if (value.empty() && name != "owner") {
                fail(displayName(option) + " needs a non-empty path");
            }
            slot = value;
        }
    }

    void assemble(const std::vector<std::string>& positional) {
        if (positional.empty()) {
            fail("no command given");
            return;
        }
        const std::string& command = positional.front();
        m_commandLine.files.assign(positional.begin() + 1, positional.end());
        if (command == "status") {
            m_commandLine.command = Command::Status;
        } else if (command == "encode") {
            m_commandLine.command = Command::Encode;
        } else if (command == "decode") {
            m_commandLine.command = Command::Decode;
        } else {
            fail("unknown command '" + command + "'");
            return;
        }

        for (const auto& file : m_commandLine.files) {
            if (file.empty()) {
                fail("an empty file name was given");
                return;
            }
        }
        if (m_commandLine.files.empty()) {
            fail(command + " needs a FILE");
            return;
        }
        if (m_commandLine.command == Command::Status) {
            if (m_commandLine.output || m_commandLine.owner || m_commandLine.backup || m_commandLine.wipe ||
                m_commandLine.recursive) {
                fail("status takes only files, no options");
            }
            return;
        }
        // One OUTPUT can't be the name of several new files.
        if (m_commandLine.output && m_commandLine.isBatch()) {
            fail("-o is allowed with one FILE only, and not with -r");
        } else if (m_commandLine.command == Command::Decode && m_commandLine.owner) {
            fail("--owner is for encode only: a decoded file has no owner");
        }
    }

    const std::vector<std::string>& m_args;
    std::size_t m_index = 0;
    CommandLine m_commandLine;
    bool m_help = false;
    bool m_version = false;
    std::string m_error;
};

} // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    return Parser(args).run();
}

std::string usageText() {
    return "Usage:\n"
           "  tessel-cli status FILE...\n"
           "  tessel-cli encode FILE [-o OUTPUT] [--owner NAME] [--backup PATH] [--wipe]\n"
           "  tessel-cli encode [-r] FILE... [--owner NAME] [--backup DIR] [--wipe]\n"
           "  tessel-cli decode FILE [-o OUTPUT] [--backup PATH] [--wipe]\n"
           "  tessel-cli decode [-r] FILE... [--backup DIR] [--wipe]\n"
           "  tessel-cli --help | --version\n"
           "\n"
           "Commands:\n"
           "  status   show for each FILE: File Free, File Locked (with its owner) or File access denied\n"
           "  encode   lock FILE into OUTPUT (default: FILE.Tessel), then delete FILE\n"
           "  decode   restore the locked FILE into OUTPUT (default: FILE without its .Tessel;\n"
           "           -o is required when FILE does not end in .Tessel, and such a FILE is\n"
           "           skipped among several), then delete FILE\n"
           "\n"
           "With several FILEs the key words are asked once and each FILE is an operation of its\n"
           "own: one line per FILE on standard output, a FILE that is refused or fails is named on\n"
           "standard error and the others go on. Names are quoted as 'ls' quotes them.\n"
           "\n"
           "Options:\n"
           "  -o, --output OUTPUT  the file to write; it must not exist yet (one FILE only)\n"
           "  -r, --recursive      walk the folders among the FILEs, never following links: encode\n"
           "                       takes the free files, decode the files ending in .Tessel\n"
           "      --owner NAME     owner recorded in the locked file, at most 20 characters (default: Self)\n"
           "      --backup PATH    copy FILE to PATH first (encode) or after success (decode);\n"
           "                       with several FILEs or -r, PATH is a folder and each copy\n"
           "                       there is named after its FILE\n"
           "      --wipe           overwrite FILE with zero bytes before deleting it\n"
           "  -h, --help           show this help\n"
           "      --version        show the version\n"
           "\n"
           "Key words are never taken from the command line. encode and decode read four lines from\n"
           "standard input, in this order:\n"
           "  First Part, Second Part, OffSet Number, SOffSet Number\n"
           "in the Windows-1252 code page (\"é\", \"€\" and the like are fine); each part holds 1 to 6\n"
           "characters, each offset word at least one.\n"
           "At a terminal tessel-cli asks for each one without echoing it.\n"
           "\n"
           "The new file is written unnamed in OUTPUT's directory and named only once it is\n"
           "complete and checked; FILE is removed only after that.\n"
           "\n"
           "Exit status: 0 done; 1 refused or failed for some FILE (the reason is written to\n"
           "standard error); 2 usage error or refused key words.\n";
}

} // namespace tessel::cli
