/*
 * Turns the program's arguments into a ParseResult, and supplies the help text. Parsing has two
 * stages: a getopt_long scan collects options, positional words and the first mistake into a
 * Parsed, then a check settles the command, its files and which options go together. The scan
 * carries on after a mistake, so a --help or --version further along still counts. The second
 * stage runs only when the scan found no mistake and neither of those two was given. Mistakes
 * travel as message strings in which empty means none, and nothing here prints or exits.
 */
#include "CommandLine.h"

#include "words/Translation.h"

#include <getopt.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace tessel::cli {

namespace {

// What getopt_long returns for the options that have no short name.
enum LongOnly : int { OptOwner = 256, OptBackup, OptWipe, OptStrong, OptStrongOnly, OptVersion };

// The last field is the code getopt_long returns, since each flag pointer is null. An option with
// a short form uses its letter, so -o and --output reach the same case; the others start at 256,
// above any character value. getopt_long needs the all-null entry to find the end of the table,
// and the loops below skip it by its null name.
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},     {"recursive", no_argument, nullptr, 'r'},
    {"owner", required_argument, nullptr, OptOwner}, {"backup", required_argument, nullptr, OptBackup},
    {"wipe", no_argument, nullptr, OptWipe},         {"help", no_argument, nullptr, 'h'},
    {"strong", no_argument, nullptr, OptStrong},     {"strong-only", no_argument, nullptr, OptStrongOnly},
    {"version", no_argument, nullptr, OptVersion},   {nullptr, 0, nullptr, 0},
};

// '-': the command and the files come back in their place as code 1, so options may stand
// anywhere whatever POSIXLY_CORRECT says. ':': a missing value is told apart from an unknown
// option, and getopt_long prints nothing itself; the messages are ours.
constexpr const char* kShortOptions = "-:o:rh";

// Looks up an option by its code, be it a short letter or a LongOnly value. Null means the code is
// not in the table, which the scan uses to recognise an unknown short option.
const option* findOption(int code) {
    for (const option& candidate : kLongOptions) {
        if (candidate.name != nullptr && candidate.val == code) {
            return &candidate;
        }
    }
    return nullptr;
}

// The code must be in kLongOptions, because the result of findOption is used without a null check.
// Messages therefore show the long spelling even when the short one was typed: a trailing -o is
// reported as --output.
std::string longName(int code) {
    return std::string("--") + findOption(code)->name;
}

// arg is what was typed: "--name" or "--name=value". getopt_long takes any unique abbreviation,
// so a name that starts several options is named as what it is.
std::string unknownLongOption(const std::string& arg) {
    // Without '=', find gives npos, and npos - 2 is still a huge count that substr cuts at the end
    // of the string. With "--ow=x", '=' is at 4, so 2 characters from position 2 give "ow".
    const std::string name = arg.substr(2, arg.find('=') - 2);
    std::string candidates;
    for (const option& candidate : kLongOptions) {
        if (candidate.name != nullptr && std::string_view(candidate.name).starts_with(name)) {
            // For "--o" this builds "--output" and then "--output or --owner", in table order.
            candidates += (candidates.empty() ? "--" : _(" or ") + std::string("--")) + candidate.name;
        }
    }
    if (!candidates.empty()) {
        return fill(_("ambiguous option --%1 (%2)"), {name, candidates});
    }
    return fill(_("unknown option --%1"), {name});
}

// What one scan gathered. commandLine is still incomplete at this point: its command and files are
// filled in from positional by checkCommand.
struct Parsed {
    CommandLine commandLine;
    std::vector<std::string> positional;
    bool help = false;
    bool version = false;
    std::string error;

    // Only the first mistake is kept, so the user reads about the leftmost one even when later
    // arguments are wrong too.
    void fail(const std::string& message) {
        if (error.empty()) {
            error = message;
        }
    }

    void setValue(std::optional<std::string>& slot, int code, const char* value) {
        // A second value would silently win over the first: for a tool that deletes its input,
        // guessing which one the user meant is not ours to do.
        if (slot) {
            fail(fill(_("%1 given twice"), {longName(code)}));
        } else if (*value == '\0' && code != OptOwner) {
            // An empty owner is let through and stored as a present but empty string, which
            // differs from no --owner at all. An empty -o or --backup is refused.
            fail(fill(_("%1 needs a non-empty path"), {longName(code)}));
        }
        // Assigned even after a failure, which does no harm: a recorded error keeps the command
        // line from being handed on. The text is copied here, as value points into strings that
        // end with the scan.
        slot = value;
    }
};

// One scan with getopt_long over argv as main() has it. getopt_long keeps its place in globals,
// so this is not for two threads at once.
Parsed scanArguments(const std::vector<std::string>& args) {
    // getopt_long starts at index 1, so a program name has to fill index 0. The arguments are
    // copied because it wants pointers to non-const characters, while args is const.
    std::vector<std::string> strings{"tessel-cli"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(strings.size() + 1);
    // Pointers are taken only once strings has its final size. Adding an element afterwards could
    // move the strings and leave argv dangling.
    for (std::string& text : strings) {
        argv.push_back(text.data());
    }
    // The closing null pointer that argv has in main(); argc does not count it.
    argv.push_back(nullptr);
    const int argc = static_cast<int>(strings.size());

    Parsed parsed;
    CommandLine& line = parsed.commandLine;
    optind = 0; // glibc: 0 starts a fresh scan, forgetting an earlier one
    opterr = 0;
    for (int code = 0; (code = getopt_long(argc, argv.data(), kShortOptions, kLongOptions, nullptr)) != -1;) {
        switch (code) {
        case 1:
            parsed.positional.emplace_back(optarg);
            break;
        case 'h':
            parsed.help = true;
            break;
        case OptVersion:
            parsed.version = true;
            break;
        case OptWipe:
            line.wipe = true;
            break;
        case OptStrong:
            line.strong = true;
            break;
        case OptStrongOnly:
            line.strongOnly = true;
            break;
        case 'r':
            line.recursive = true;
            break;
        case 'o':
            // Both spellings fill one slot, so "-o a --output b" is reported as given twice.
            parsed.setValue(line.output, code, optarg);
            break;
        case OptOwner:
            parsed.setValue(line.owner, code, optarg);
            break;
        case OptBackup:
            parsed.setValue(line.backup, code, optarg);
            break;
        // Reached only when the option is the last argument. Otherwise the next argument is taken
        // as the value whatever it looks like: "-o --wipe" names an output called "--wipe".
        case ':':
            parsed.fail(fill(_("%1 needs a value"), {longName(optopt)}));
            break;
        default: {
            // '?': optopt is 0 for a long option that is unknown or ambiguous, a known code for a
            // value given to an option that takes none, else the unknown short option.
            const std::string arg = argv[static_cast<std::size_t>(optind) - 1];
            if (optopt == 0) {
                parsed.fail(unknownLongOption(arg));
            } else if (findOption(optopt) != nullptr && arg.starts_with("--")) {
                // For example "--wipe=yes". An abbreviated name is reported in full, since the
                // message is built from the code.
                parsed.fail(fill(_("%1 takes no value"), {longName(optopt)}));
            } else {
                // In a cluster such as "-rx", the r has already been accepted and only x is
                // reported.
                parsed.fail(fill(_("unknown option -%1"), {std::string(1, static_cast<char>(optopt))}));
            }
            break;
        }
        }
    }
    // Whatever follows "--".
    for (int i = optind; i < argc; ++i) {
        parsed.positional.emplace_back(argv[static_cast<std::size_t>(i)]);
    }
    return parsed;
}

// The command and what it needs, once the arguments are read; empty when all is well.
std::string checkCommand(const std::vector<std::string>& positional, CommandLine& line) {
    if (positional.empty()) {
        return _("no command given");
    }
    const std::string& command = positional.front();
    // Must come before the isBatch() test below, which counts these files.
    line.files.assign(positional.begin() + 1, positional.end());
    if (command == "status") {
        line.command = Command::Status;
    } else if (command == "encode") {
        line.command = Command::Encode;
    } else if (command == "decode") {
        line.command = Command::Decode;
    } else {
        return fill(_("unknown command '%1'"), {command});
    }
    // Tested before the missing FILE check, so an empty argument gets its own message instead of
    // counting as a file.
    if (std::any_of(line.files.begin(), line.files.end(), [](const std::string& file) { return file.empty(); })) {
        return _("an empty file name was given");
    }
    if (line.files.empty()) {
        return fill(_("%1 needs a FILE"), {command});
    }
    if (line.command == Command::Status) {
        // Tests whether owner, output and backup are present, not what they hold, so even an empty
        // --owner is refused. Status returns in this block, leaving the later checks to encode and
        // decode.
        if (line.output || line.owner || line.backup || line.wipe || line.recursive || line.strong || line.strongOnly) {
            return _("status takes only files, no options");
        }
        return {};
    }
    // One OUTPUT can't be the name of several new files.
    if (line.output && line.isBatch()) {
        return _("-o is allowed with one FILE only, and not with -r");
    }
    if (line.command == Command::Decode && line.owner) {
        return _("--owner is for encode only: a decoded file has no owner");
    }
    if (line.command == Command::Decode && line.strong) {
        return _("--strong is for encode only: decode opens either kind by itself");
    }
    if (line.command == Command::Encode && line.strongOnly) {
        return _("--strong-only is for decode only: encode locks with the strong format when given --strong");
    }
    return {};
}

} // namespace

ParseResult parseCommandLine(const std::vector<std::string>& args) {
    Parsed parsed = scanArguments(args);
    ParseResult result;
    if (parsed.help) {
        result.kind = ParseResult::Kind::Help;
    } else if (parsed.version) {
        result.kind = ParseResult::Kind::Version;
    } else if (!parsed.error.empty()) {
        // kind is not set in the two error branches because a new ParseResult already starts as
        // UsageError.
        result.error = parsed.error;
    } else if (std::string error = checkCommand(parsed.positional, parsed.commandLine); !error.empty()) {
        result.error = std::move(error);
    } else {
        result.kind = ParseResult::Kind::Run;
        // Handed over only on success; for the other kinds, result.commandLine keeps its defaults
        // and must not be acted on.
        result.commandLine = std::move(parsed.commandLine);
    }
    return result;
}

// The help in paragraphs, each translated whole, with a blank line between them.
constexpr std::array kUsageParagraphs{
    N_("Usage:\n"
       "  tessel-cli status FILE...\n"
       "  tessel-cli encode FILE [-o OUTPUT] [--owner NAME] [--backup PATH] [--wipe] [--strong]\n"
       "  tessel-cli encode [-r] FILE... [--owner NAME] [--backup DIR] [--wipe] [--strong]\n"
       "  tessel-cli decode FILE [-o OUTPUT] [--backup PATH] [--wipe] [--strong-only]\n"
       "  tessel-cli decode [-r] FILE... [--backup DIR] [--wipe] [--strong-only]\n"
       "  tessel-cli --help | --version\n"),
    N_("Commands:\n"
       "  status   show for each FILE: File Free, File Locked (with its owner) or\n"
       "           File access denied (and why)\n"
       "  encode   lock FILE into OUTPUT (default: FILE.Tessel), then delete FILE\n"
       "  decode   restore the locked FILE into OUTPUT (default: FILE without its .Tessel;\n"
       "           -o is required when FILE does not end in .Tessel, and such a FILE is\n"
       "           skipped among several), then delete FILE\n"),
    N_("With several FILEs the key words are asked once and each FILE is an operation of its\n"
       "own: one line per FILE on standard output, a FILE that is refused or fails is named on\n"
       "standard error and the others go on. Names are quoted as 'ls' quotes them.\n"),
    N_("Options (before or after the FILEs; a long one may be shortened while it stays unique,\n"
       "and \"--\" ends them):\n"
       "  -o, --output OUTPUT  the file to write; it must not exist yet (one FILE only)\n"
       "  -r, --recursive      walk the folders among the FILEs, never following links: encode\n"
       "                       takes the free files, decode the files ending in .Tessel\n"
       "      --owner NAME     owner recorded in the locked file, at most 20 characters (default: Self)\n"
       "      --backup PATH    copy FILE to PATH first (encode) or after success (decode);\n"
       "                       with several FILEs or -r, PATH is a folder and each copy\n"
       "                       there is named after its FILE\n"
       "      --wipe           overwrite FILE with zero bytes before deleting it\n"
       "      --strong         lock with the strong format: authenticated encryption under keys\n"
       "                       made from the key words by a password hash (encode only;\n"
       "                       decode opens either kind)\n"
       "      --strong-only    open only files of the strong format: a file of the fixed\n"
       "                       format is refused and kept, since anyone who holds one fixed\n"
       "                       file of yours can make another that opens with your key\n"
       "                       words (decode only)\n"
       "  -h, --help           show this help\n"
       "      --version        show the version\n"),
    N_("Key words are never taken from the command line. encode and decode read four lines from\n"
       "standard input, in the order the window shows them from top to bottom:\n"
       "  First Part, Second Part, SOffSet Number, OffSet Number\n"
       "in the Windows-1252 code page (\"é\", \"€\" and the like are fine); each part holds 1 to 6\n"
       "characters, each offset word at least one.\n"
       "At a terminal tessel-cli asks for each one without echoing it; encode then asks for all\n"
       "four again and changes nothing when the second typing differs.\n"),
    N_("The new file is written unnamed in OUTPUT's directory and named only once it is\n"
       "complete and checked; FILE is removed only after that.\n"),
    N_("Exit status: 0 done; 1 refused or failed for some FILE (the reason is written to\n"
       "standard error); 2 usage error or refused key words.\n"),
};

std::string usageText() {
    std::string text;
    for (const char* paragraph : kUsageParagraphs) {
        // Each paragraph ends with its own newline, so one more in front makes the blank line, and
        // the first paragraph gets none. The whole text thus ends in a single newline and can be
        // printed as it is.
        text += (text.empty() ? "" : "\n") + std::string(_(paragraph));
    }
    return text;
}

} // namespace tessel::cli
