// tessel-cli end to end: the real binary, key words fed through standard input, each test in a
// directory of its own.
#include "PseudoTerminal.h"
#include "TempDir.h"

#include "Quarnel.h"
#include "Version.h"
#include "files/Descriptor.h"
#include "files/Paths.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <map>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sstream>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace tessel::cli {
namespace {

namespace fs = std::filesystem;

const std::string kKeys = "abc\ndef\nghi\njkl\n";

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

/// A prompt the terminal shows, and what the user types after it.
struct Exchange {
    std::string prompt;
    std::string typed;
};

std::string readBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

void writeBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string sampleBytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>(i * 7 + i / 251);
    }
    return bytes;
}

std::string firstLine(const std::string& text) {
    return text.substr(0, text.find('\n'));
}

// The files of one test live under work/; the child's stdin, stdout and stderr beside it, so
// listing work/ shows exactly what tessel-cli left behind.
class Sandbox {
public:
    Sandbox() { fs::create_directory(work()); }

    fs::path work() const { return m_temp.path() / "work"; }
    fs::path at(const std::string& relative) const { return work() / relative; }
    void write(const std::string& relative, const std::string& bytes) const { writeBytes(at(relative), bytes); }
    std::string read(const std::string& relative) const { return readBytes(at(relative)); }

    /// Every file under work/ with its contents; directories as "name/".
    std::map<std::string, std::string> snapshot() const {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(work())) {
            const std::string name = fs::relative(entry.path(), work()).string();
            if (entry.is_directory()) {
                files[name + "/"] = "";
            } else {
                files[name] = readBytes(entry.path());
            }
        }
        return files;
    }

    Result run(const std::vector<std::string>& args, const std::string& input = kKeys, const std::string& cwd = ".",
               const std::vector<int>& closedStreams = {}) const {
        const fs::path in = m_temp.path() / "stdin";
        const fs::path out = m_temp.path() / "stdout";
        const fs::path err = m_temp.path() / "stderr";
        writeBytes(in, input);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        for (const int fd : closedStreams) {
            posix_spawn_file_actions_addclose(&actions, fd);
        }
        Result result;
        result.exitCode = waitForExit(spawn(args, actions, cwd));
        result.out = readBytes(out);
        result.err = readBytes(err);
        return result;
    }

    /// Runs tessel-cli with a terminal as its standard input, output and error: waits for each
    /// prompt and types its answer. out holds all the terminal showed.
    Result runAtTerminal(const std::vector<std::string>& args, const std::vector<Exchange>& conversation) const {
        PseudoTerminal terminal;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, terminal.terminalName().c_str(), O_RDWR | O_NOCTTY, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        const pid_t pid = spawn(args, actions, ".");
        if (pid < 0) {
            return {};
        }
        for (const auto& [prompt, typed] : conversation) {
            if (!terminal.waitFor(prompt)) {
                ADD_FAILURE() << "no prompt \"" << prompt << "\"; the terminal showed:\n" << terminal.shown();
                // Whatever it waits for, it must not outlive the test.
                kill(pid, SIGKILL);
                break;
            }
            terminal.type(typed);
        }
        terminal.readToEnd();
        Result result;
        result.exitCode = waitForExit(pid);
        result.out = terminal.shown();
        return result;
    }

    /// tessel-cli running with a pipe from the test as its standard input and one to the test
    /// as its standard output.
    struct Running {
        pid_t pid = -1;
        int keys = -1;
        int out = -1;
        fs::path err;

        /// Reads standard output until it holds text (or ends; empty text: until it ends);
        /// returns what was read.
        std::string readUntil(const std::string& text) const {
            std::string read;
            char buffer[4096];
            while (text.empty() || read.find(text) == std::string::npos) {
                const ssize_t n = ::read(out, buffer, sizeof buffer);
                if (n <= 0) {
                    break;
                }
                read.append(buffer, static_cast<std::size_t>(n));
            }
            return read;
        }
        /// Sends the key words, reads the rest of standard output and waits for the exit.
        Result finish(const std::string& readSoFar, bool sendKeys) const {
            if (sendKeys) {
                EXPECT_EQ(::write(keys, kKeys.data(), kKeys.size()), static_cast<ssize_t>(kKeys.size()));
            }
            ::close(keys);
            Result result;
            result.out = readSoFar;
            if (out >= 0) {
                result.out += readUntil("");
                ::close(out);
            }
            result.exitCode = waitForExit(pid);
            result.err = readBytes(err);
            return result;
        }
    };
    Running start(const std::vector<std::string>& args) const {
        int keysPipe[2];
        int outPipe[2];
        if (::pipe(keysPipe) != 0 || ::pipe(outPipe) != 0) {
            ADD_FAILURE() << "no pipe";
            return {};
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, keysPipe[0], 0);
        posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
        posix_spawn_file_actions_addclose(&actions, keysPipe[1]);
        posix_spawn_file_actions_addclose(&actions, outPipe[0]);
        const fs::path err = m_temp.path() / "stderr";
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const pid_t pid = spawn(args, actions, ".");
        ::close(keysPipe[0]);
        ::close(outPipe[1]);
        return {pid, keysPipe[1], outPipe[0], err};
    }

    /// What the last run said on standard error.
    std::string lastErrors() const { return readBytes(m_temp.path() / "stderr"); }

    /// Encodes a file with kKeys, as a setup step.
    void encode(const std::string& relative) const {
        const Result result = run({"encode", relative});
        ASSERT_EQ(result.exitCode, 0) << result.err;
    }

private:
    // Takes over actions; -1 when the program could not be started.
    pid_t spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions,
                const std::string& cwd) const {
        const fs::path directory = at(cwd);
        posix_spawn_file_actions_addchdir_np(&actions, directory.c_str());
        std::vector<std::string> argvStrings{TESSEL_CLI_PATH};
        argvStrings.insert(argvStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        argv.reserve(argvStrings.size() + 1);
        for (auto& arg : argvStrings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);

        pid_t pid = 0;
        const int spawned = posix_spawn(&pid, TESSEL_CLI_PATH, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (spawned != 0) {
            ADD_FAILURE() << "cannot start " << TESSEL_CLI_PATH;
            return -1;
        }
        return pid;
    }

    static int waitForExit(pid_t pid) {
        if (pid < 0) {
            return -1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status)) << "tessel-cli did not exit normally";
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    TempDir m_temp;
};

TEST(Cli, EncodeThenDecodeRestoresTheFileUnderTheDefaultNames) {
    const Sandbox box;
    const std::string plain = sampleBytes(70001);
    box.write("report.pdf", plain);
    // Key words and owner as typed at a UTF-8 terminal; files carry their Windows-1252 bytes.
    const std::string keys = "é€\nab\nçx\nÿz\n";

    const Result encoded = box.run({"encode", "report.pdf", "--owner", "Zoë"}, keys);
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_EQ(encoded.err, "");
    const std::string locked = box.read("report.pdf.Tessel");
    EXPECT_EQ(box.snapshot().size(), 1u);
    ASSERT_EQ(locked.size(), plain.size() + LockedHeader::BothHeaders);
    // The lines come in the window's order: the outer layer is made with the third, SOffSet
    // Number, and the second, Second Part, as bytes 0xE7 'x' and "ab".
    SecretText outerKey;
    TQuarnel::DeriveKey("\xE7x", "ab", outerKey);
    EXPECT_EQ(static_cast<std::uint8_t>(locked[27]), TQuarnel::KeyCheckA(outerKey));
    EXPECT_EQ(static_cast<std::uint8_t>(locked[28]), TQuarnel::KeyCheckB(outerKey));

    const Result status = box.run({"status", "report.pdf.Tessel"}, "");
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out, "report.pdf.Tessel: File Locked (owner: Zoë)\n");

    const Result decoded = box.run({"decode", "report.pdf.Tessel"}, keys);
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.err, "");
    EXPECT_EQ(box.snapshot(), (std::map<std::string, std::string>{{"report.pdf", plain}}));
}

// The new file is made in the output's directory, never in the directory the user happens to be in.
TEST(Cli, ResolvesRelativePathsAndRunsInTheOutputsDirectory) {
    const Sandbox box;
    const std::string plain = sampleBytes(1000);
    box.write("in/data.bin", plain);
    fs::create_directories(box.at("shell"));
    fs::create_directories(box.at("out"));

    const Result encoded = box.run(
        {"encode", "--backup", "../bk/deep/data.bak", "../in/data.bin", "-o", "../out/data.locked"}, kKeys, "shell");
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    const std::string locked = box.read("out/data.locked");
    EXPECT_EQ(box.snapshot(), (std::map<std::string, std::string>{{"bk/", ""},
                                                                  {"bk/deep/", ""},
                                                                  {"bk/deep/data.bak", plain},
                                                                  {"in/", ""},
                                                                  {"out/", ""},
                                                                  {"out/data.locked", locked},
                                                                  {"shell/", ""}}));

    const Result decoded = box.run(
        {"decode", "../out/data.locked", "--output=../in/data.bin", "--backup", box.at("bk/data.locked.bak").string()},
        kKeys, "shell");
    ASSERT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(box.read("in/data.bin"), plain);
    EXPECT_EQ(box.read("bk/data.locked.bak"), locked);
    EXPECT_FALSE(fs::exists(box.at("out/data.locked")));
    EXPECT_TRUE(fs::is_empty(box.at("shell")));
    EXPECT_TRUE(fs::is_empty(box.at("out")));
}

// A second name on the same file shows what --wipe did to its contents before the delete.
TEST(Cli, AFileWithOtherNamesIsRefusedAndKept) {
    const Sandbox box;
    box.write("secret.txt", sampleBytes(65000));
    fs::create_hard_link(box.at("secret.txt"), box.at("other-name"));

    const Result result = box.run({"encode", "secret.txt", "--wipe"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(firstLine(result.err), std::string("secret.txt: ") + TQuarnel::MsgHardLinks) << result.err;
    EXPECT_EQ(box.read("other-name"), sampleBytes(65000));
    EXPECT_FALSE(fs::exists(box.at("secret.txt.Tessel")));
}

// A copy that was asked for and can't be made stops the operation, with the cause beneath.
TEST(Cli, ABackupThatCanNotBeMadeStopsTheEncode) {
    const Sandbox box;
    box.write("doc", "my own words");
    box.write("blocker", "a file where the backup directory should be");

    const Result result = box.run({"encode", "doc", "--backup", "blocker/doc.bak"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(firstLine(result.err), std::string("doc: ") + TQuarnel::MsgBackupFailedEncode) << result.err;
    EXPECT_NE(result.err.find("blocker/doc.bak"), std::string::npos) << result.err;
    EXPECT_EQ(box.read("doc"), "my own words");
    EXPECT_FALSE(fs::exists(box.at("doc.Tessel")));
}

// The component's refusals are checked word for word: the first line of stderr is the file's
// name and its message.
// The tool's own errors are checked for a part of stderr.
struct Outcome {
    int exitCode;
    bool wholeFirstLine;
};
constexpr Outcome kComponentSaid{1, true};
constexpr Outcome kFailed{1, false};
constexpr Outcome kRefused{2, false};

struct RefusalCase {
    const char* name;
    std::function<void(const Sandbox&)> setup;
    std::vector<std::string> args;
    std::string input;
    Outcome outcome;
    std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) {
    *os << c.name;
}

class CliRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Whatever is refused, every file stays as it was and no new file is left.
TEST_P(CliRefusal, ReportsAndTouchesNothing) {
    const RefusalCase& c = GetParam();
    const Sandbox box;
    c.setup(box);
    const auto before = box.snapshot();

    const Result result = box.run(c.args, c.input);
    EXPECT_EQ(result.exitCode, c.outcome.exitCode) << result.err;
    if (c.outcome.wholeFirstLine) {
        EXPECT_EQ(firstLine(result.err), c.message) << result.err;
    } else {
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(box.snapshot(), before);
}

void plainDoc(const Sandbox& box) {
    box.write("doc", "my own words");
}

void twoDocs(const Sandbox& box) {
    box.write("doc", "my own words");
    box.write("other", "more words");
}

void markedDoc(const Sandbox& box) {
    box.write("doc", "LOCKED and then some bytes");
}

void tinyDoc(const Sandbox& box) {
    box.write("doc", "12345");
}

void lockedDoc(const Sandbox& box) {
    box.write("doc", "my own words");
    box.encode("doc");
}

void occupiedOutput(const Sandbox& box) {
    box.write("doc", "my own words");
    box.write("doc.Tessel", "someone else's file");
}

void decodedOutputExists(const Sandbox& box) {
    lockedDoc(box);
    box.write("doc", "written since");
}

const std::string kWrongSecondPart = "abc\nxyz\nghi\njkl\n";
// The outer layer opens (second part and its offset are right), the inner one does not.
const std::string kWrongFirstPart = "abd\ndef\nghi\njkl\n";
const std::vector<std::string> kEncodeDoc{"encode", "doc"};
// 40 parts of 200 bytes: each part fits a name, the whole is longer than any path may be.
const std::string kLongPath = [] {
    std::string path = std::string(200, 'd');
    for (int part = 1; part < 40; ++part) {
        path += "/" + std::string(200, 'd');
    }
    return path;
}();
const std::vector<std::string> kDecodeDoc{"decode", "doc.Tessel"};

const RefusalCase kRefusals[] = {
    // Refused by the component, in its own words.
    {"EncodeLockedFile", markedDoc, kEncodeDoc, kKeys, kComponentSaid, "doc: File Locked"},
    {"EncodeMissingFile", plainDoc, {"encode", "nothing"}, kKeys, kComponentSaid, "nothing: File not exist"},
    {"EncodeFileShorterThanTheMarker", tinyDoc, kEncodeDoc, kKeys, kComponentSaid, "doc: File not exist"},
    {"DecodeFreeFile", plainDoc, {"decode", "doc", "-o", "plain"}, kKeys, kComponentSaid, "doc: File not Locked"},
    {"DecodeWithWrongSecondPart", lockedDoc, kDecodeDoc, kWrongSecondPart, kComponentSaid,
     "doc.Tessel: Password incorrect"},
    {"DecodeWithWrongFirstPart", lockedDoc, kDecodeDoc, kWrongFirstPart, kComponentSaid,
     "doc.Tessel: Password incorrect"},
    // An existing output: the component's message, and its reason beneath.
    {"EncodeOntoExistingOutput", occupiedOutput, kEncodeDoc, kKeys, kFailed,
     "Possible Internal problem, contact Pellworth\n  naming doc.Tessel failed: it exists already"},
    {"DecodeOntoExistingOutput", decodedOutputExists, kDecodeDoc, kKeys, kFailed,
     "naming doc failed: it exists already, and Tessel never replaces a file"},
    // Refused by the tool before the key words are read.
    {"OutputDirectoryMissing",
     plainDoc,
     {"encode", "doc", "-o", "no/such/dir/doc.Tessel"},
     kKeys,
     kFailed,
     "/no/such/dir: no such folder"},
    // A path longer than the system takes (PATH_MAX, 4096 bytes) is said to be too long.
    {"OutputDirectoryNameTooLong",
     plainDoc,
     {"encode", "doc", "-o", kLongPath + "/doc.Tessel"},
     kKeys,
     kFailed,
     ": its name is too long for the system"},
    // Refused key words: nothing reaches the component.
    {"PartOfSevenCharacters", plainDoc, kEncodeDoc, "abcdefg\ndef\nghi\njkl\n", kRefused,
     "First Part is 7 characters long"},
    {"EmptyOffset", plainDoc, kEncodeDoc, "abc\ndef\n\njkl\n", kRefused, "The SOffSet Number is empty"},
    {"CharacterOutsideWindows1252", lockedDoc, kDecodeDoc, "abc\ndef\nghi\njő\n", kRefused,
     "The OffSet Number holds a character locked files can't store (it has no Windows-1252 byte)"},
    {"TooFewKeyWords", plainDoc, kEncodeDoc, "abc\ndef\n", kRefused, "standard input ended after 2 of 4 key words"},
    // Usage errors.
    {"DecodeWithoutSuffixOrOutput", lockedDoc, {"decode", "doc"}, kKeys, kRefused, "does not end in .Tessel"},
    {"UnknownOption", plainDoc, {"encode", "doc", "--force"}, kKeys, kRefused, "unknown option --force"},
    {"OwnerTooLong",
     plainDoc,
     {"encode", "doc", "--owner", "ABCDEFGHIJKLMNOPQRSTU"},
     kKeys,
     kRefused,
     "21 characters long"},
    {"BackupIsADirectory", plainDoc, {"encode", "doc", "--backup", "."}, kKeys, kRefused, "is a directory"},
    {"BackupIsTheOutput",
     lockedDoc,
     {"decode", "doc.Tessel", "--backup", "doc"},
     kKeys,
     kRefused,
     "is the output itself"},
    {"NoCommand", plainDoc, {}, kKeys, kRefused, "Try 'tessel-cli --help'"},
    // Several files: the same checks hold for all before any is touched.
    {"OutputWithTwoFiles", twoDocs, {"encode", "doc", "other", "-o", "x"}, kKeys, kRefused, "-o is allowed with one"},
    {"BatchBackupIsAFile",
     twoDocs,
     {"encode", "doc", "other", "--backup", "other"},
     kKeys,
     kRefused,
     "is not a folder"},
    {"BatchBackupNamesClash",
     [](const Sandbox& box) {
         plainDoc(box);
         box.write("sub/doc", "another doc");
     },
     {"encode", "-r", ".", "--backup", "bk"},
     kKeys,
     kRefused,
     "would both be copied to"},
    {"BatchBackupIntoTheFilesOwnFolder",
     twoDocs,
     {"encode", "doc", "other", "--backup", "."},
     kKeys,
     kRefused,
     "the file itself"},
};

INSTANTIATE_TEST_SUITE_P(Cli, CliRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Cli, StatusShowsEveryFileAndGoesOnPastOneItCannotRead) {
    const Sandbox box;
    box.write("free.txt", "hello world");
    box.write("mine", "hello world");
    ASSERT_EQ(box.run({"encode", "mine", "--owner", "Zoë"}).exitCode, 0);
    box.write("empty", "");
    box.write("readonly", "hello world");
    fs::permissions(box.at("readonly"), fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    // Starts with the marker but ends before the owner field.
    box.write("short", "LOCKED");

    const Result result = box.run({"status", "free.txt", "mine.Tessel", "missing", "short", "empty", "readonly"}, "");
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "free.txt: File Free\n"
                          "mine.Tessel: File Locked (owner: Zoë)\n"
                          "missing: File access denied (there is no such file)\n"
                          "empty: File access denied (it is shorter than 6 bytes)\n"
                          "readonly: File access denied (it is read-only)\n");
    EXPECT_NE(result.err.find("cannot read the owner"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("short"), std::string::npos) << result.err;

    const Result readable = box.run({"status", "free.txt", "missing"}, "");
    EXPECT_EQ(readable.exitCode, 0);
    EXPECT_EQ(readable.err, "");
}

// One call over a folder of everything a folder may hold: what can be done is done, each file on
// a line of its own, what can't is named, and the key words are read once.
TEST(Cli, RecursiveEncodeAndDecodeOfAMixedFolder) {
    const Sandbox box;
    box.write("tree/a.txt", sampleBytes(3000));
    box.write("tree/b.txt", "busy bee");
    box.write("tree/new\nline", "a name in two lines");
    box.write("tree/sub/c.txt", sampleBytes(70000));
    box.write("tree/locked", "locked before");
    box.encode("tree/locked");
    box.write("tree/short", "12345");
    // No write permission for anybody: refused even for root.
    box.write("tree/readonly", "read only");
    fs::permissions(box.at("tree/readonly"), fs::perms::owner_read | fs::perms::group_read);
    fs::create_directory_symlink("sub", box.at("tree/link"));
    const auto before = box.snapshot();

    const Result encoded = box.run({"encode", "-r", "tree"});
    EXPECT_EQ(encoded.exitCode, 1);
    // What is left out is said while the folder is walked, before any operation starts.
    EXPECT_EQ(encoded.out, "tree/link: skipped: a symbolic link, not followed\n"
                           "tree/locked.Tessel: skipped: locked already\n"
                           "tree/a.txt: locked as tree/a.txt.Tessel with the fixed format\n"
                           "tree/b.txt: locked as tree/b.txt.Tessel with the fixed format\n"
                           "'tree/new'$'\\n''line': locked as 'tree/new'$'\\n''line.Tessel' with the fixed format\n"
                           "tree/sub/c.txt: locked as tree/sub/c.txt.Tessel with the fixed format\n");
    // Each refusal says why beneath it.
    EXPECT_EQ(encoded.err, "tree/readonly: File not exist\n"
                           "  opening tree/readonly failed: it is read-only (Permission denied)\n"
                           "tree/short: File not exist\n"
                           "  reading tree/short failed: it is shorter than 6 bytes\n");
    const auto locked = box.snapshot();
    for (const char* name : {"tree/a.txt", "tree/b.txt", "tree/new\nline", "tree/sub/c.txt"}) {
        EXPECT_EQ(locked.count(name), 0u) << name;
        EXPECT_EQ(locked.count(name + std::string(".Tessel")), 1u) << name;
    }
    EXPECT_EQ(locked.at("tree/readonly"), "read only");
    EXPECT_EQ(locked.at("tree/short"), "12345");
    EXPECT_TRUE(fs::is_symlink(box.at("tree/link")));

    const Result status = box.run({"status", "tree/new\nline.Tessel", "tree/b.txt.Tessel"}, "");
    EXPECT_EQ(status.exitCode, 0);
    EXPECT_EQ(status.out, "'tree/new'$'\\n''line.Tessel': File Locked (owner: Self)\n"
                          "tree/b.txt.Tessel: File Locked (owner: Self)\n");

    // Decode takes the .Tessel files only, the one locked before the batch too.
    const Result decoded = box.run({"decode", "--recursive", "tree/"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.err, "");
    EXPECT_EQ(decoded.out,
              "tree/link: skipped: a symbolic link, not followed\n"
              "tree/a.txt.Tessel: opened as tree/a.txt (fixed format: not authenticated)\n"
              "tree/b.txt.Tessel: opened as tree/b.txt (fixed format: not authenticated)\n"
              "tree/locked.Tessel: opened as tree/locked (fixed format: not authenticated)\n"
              "'tree/new'$'\\n''line.Tessel': opened as 'tree/new'$'\\n''line' (fixed format: not authenticated)\n"
              "tree/sub/c.txt.Tessel: opened as tree/sub/c.txt (fixed format: not authenticated)\n");
    auto expected = before;
    expected.erase("tree/locked.Tessel");
    expected["tree/locked"] = "locked before";
    EXPECT_EQ(box.snapshot(), expected);
}

// The strong lock: written when asked, named by status, opened by decode beside fixed files.
TEST(Cli, StrongLockIsWrittenWhenAskedAndOpenedWithoutAsking) {
    const Sandbox box;
    box.write("tree/a.txt", sampleBytes(3000));
    box.write("tree/sub/c.txt", sampleBytes(200000));
    box.write("tree/fixed", "locked the fixed way");
    box.encode("tree/fixed");
    const auto before = box.snapshot();

    const Result encoded = box.run({"encode", "--strong", "-r", "tree"});
    EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
    // How hard the words are, and that words of a fixed file give a strong one away: told first,
    // never a refusal.
    EXPECT_TRUE(firstLine(encoded.err).starts_with("tessel-cli: strong lock: these key words ")) << encoded.err;
    EXPECT_NE(firstLine(encoded.err).find("also used for a file of the fixed format give the strong lock away"),
              std::string::npos)
        << encoded.err;
    EXPECT_EQ(encoded.out, "tree/fixed.Tessel: skipped: locked already\n"
                           "tree/a.txt: locked as tree/a.txt.Tessel with the strong lock\n"
                           "tree/sub/c.txt: locked as tree/sub/c.txt.Tessel with the strong lock\n");
    EXPECT_EQ(box.read("tree/a.txt.Tessel").substr(0, 4), "\x89TSL");
    const Result status = box.run({"status", "tree/a.txt.Tessel", "tree/fixed.Tessel"}, "");
    EXPECT_EQ(status.out, "tree/a.txt.Tessel: File Locked (strong lock, owner: Self)\n"
                          "tree/fixed.Tessel: File Locked (owner: Self)\n");

    const auto locked = box.snapshot();
    const Result wrong = box.run({"decode", "tree/a.txt.Tessel"}, "abc\ndef\nghi\nxyz\n");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_EQ(firstLine(wrong.err), "tree/a.txt.Tessel: Password incorrect");
    EXPECT_EQ(box.snapshot(), locked);

    EXPECT_EQ(box.run({"decode", "--strong", "tree/a.txt.Tessel"}).exitCode, 2);
    const Result decoded = box.run({"decode", "-r", "tree"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "tree/a.txt.Tessel: opened as tree/a.txt (strong lock: every chunk checked)\n"
                           "tree/fixed.Tessel: opened as tree/fixed (fixed format: not authenticated)\n"
                           "tree/sub/c.txt.Tessel: opened as tree/sub/c.txt (strong lock: every chunk checked)\n");
    auto expected = before;
    expected.erase("tree/fixed.Tessel");
    expected["tree/fixed"] = "locked the fixed way";
    EXPECT_EQ(box.snapshot(), expected);
}

// Weak key words for the strong lock get the window's warning on standard error, never a refusal:
// the file is locked and the exit status is that of the work; hard ones get the verdict alone.
TEST(Cli, StrongLockWarnsOfWeakKeyWordsAndLocksAllTheSame) {
    const struct {
        const char* keys;
        bool weak;
    } cases[] = {{"abc\ndef\nghi\njkl\n", true}, {"q7#Lx2\nZr9!vw\nm3K&p0\nTy8@nb\n", false}};
    for (const auto& c : cases) {
        const Sandbox box;
        box.write("a.txt", "a letter");
        const Result encoded = box.run({"encode", "--strong", "a.txt"}, c.keys);
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
        EXPECT_EQ(encoded.out, "a.txt: locked as a.txt.Tessel with the strong lock\n");
        const std::string warned = "tessel-cli: strong lock: these key words are ";
        EXPECT_EQ(firstLine(encoded.err).starts_with(warned), c.weak) << encoded.err;
        EXPECT_EQ(encoded.err.find("; longer, less common words keep the file safer; ") != std::string::npos, c.weak)
            << encoded.err;
        EXPECT_EQ(box.read("a.txt.Tessel").substr(0, 4), "\x89TSL");
        EXPECT_EQ(box.run({"decode", "a.txt.Tessel"}, c.keys).exitCode, 0);
        EXPECT_EQ(box.read("a.txt"), "a letter");
    }
}

// --strong-only: a fixed file is refused and kept, with the reason; strong files beside it open.
TEST(Cli, StrongOnlyRefusesFixedFilesAndOpensStrongOnes) {
    const Sandbox box;
    box.write("tree/fixed", "locked the fixed way");
    box.encode("tree/fixed");
    box.write("tree/strong", sampleBytes(3000));
    EXPECT_EQ(box.run({"encode", "--strong", "tree/strong"}).exitCode, 0);
    const std::string fixed = box.read("tree/fixed.Tessel");

    const Result one = box.run({"decode", "--strong-only", "tree/fixed.Tessel"});
    EXPECT_EQ(one.exitCode, 1);
    EXPECT_EQ(one.out, "");
    EXPECT_EQ(firstLine(one.err), "tree/fixed.Tessel: " + std::string(tessel::TQuarnel::MsgNotStrong));
    EXPECT_NE(one.err.find("the fixed format is not authenticated"), std::string::npos) << one.err;
    EXPECT_EQ(box.read("tree/fixed.Tessel"), fixed);

    const Result both = box.run({"decode", "-r", "--strong-only", "tree"});
    EXPECT_EQ(both.exitCode, 1);
    EXPECT_EQ(both.out, "tree/strong.Tessel: opened as tree/strong (strong lock: every chunk checked)\n");
    EXPECT_EQ(box.read("tree/fixed.Tessel"), fixed);
    EXPECT_EQ(box.read("tree/strong"), sampleBytes(3000));

    for (const std::vector<std::string>& misuse :
         {std::vector<std::string>{"encode", "--strong-only", "tree/strong"},
          std::vector<std::string>{"status", "--strong-only", "tree/fixed.Tessel"}}) {
        EXPECT_EQ(box.run(misuse).exitCode, 2) << misuse.front();
    }
    EXPECT_EQ(box.read("tree/strong"), sampleBytes(3000));
}

// Files named one by one: each is its own operation, a refused one is named and the rest go on.
TEST(Cli, SeveralFilesGoOnPastTheOnesThatFail) {
    const Sandbox box;
    box.write("one", "first file");
    box.write("two", "second file");
    box.write("three", "third file");
    box.encode("three");

    const Result encoded = box.run({"encode", "one", "missing", "two", "--backup", "bk"});
    EXPECT_EQ(encoded.exitCode, 1);
    EXPECT_EQ(encoded.out, "one: locked as one.Tessel with the fixed format, copy kept as " +
                               box.at("bk/one").string() +
                               "\ntwo: locked as two.Tessel with the fixed format, copy kept as " +
                               box.at("bk/two").string() + "\n");
    EXPECT_EQ(encoded.err, "missing: File not exist\n"
                           "  opening missing failed: there is no such file (No such file or directory)\n");
    EXPECT_EQ(box.read("bk/one"), "first file");
    EXPECT_EQ(box.read("bk/two"), "second file");

    // A name without the suffix can't say where its output goes: it is skipped, not guessed.
    fs::rename(box.at("two.Tessel"), box.at("two-locked"));
    const Result wrongKeys = box.run({"decode", "one.Tessel", "two-locked", "three.Tessel"}, kWrongFirstPart);
    EXPECT_EQ(wrongKeys.exitCode, 1);
    EXPECT_EQ(wrongKeys.out, "");
    EXPECT_EQ(wrongKeys.err, "two-locked: does not end in .Tessel: skipped\n"
                             "one.Tessel: Password incorrect\n"
                             "three.Tessel: Password incorrect\n");

    const Result decoded = box.run({"decode", "three.Tessel", "one.Tessel"});
    EXPECT_EQ(decoded.exitCode, 0) << decoded.err;
    EXPECT_EQ(decoded.out, "three.Tessel: opened as three (fixed format: not authenticated)\none.Tessel: opened as one "
                           "(fixed format: not authenticated)\n");
    EXPECT_EQ(box.read("one"), "first file");
    EXPECT_EQ(box.read("three"), "third file");
}

// A file named twice is done once, and the second time says so instead of failing on a file
// that is gone.
TEST(Cli, TheSameFileTwiceIsDoneOnce) {
    const Sandbox box;
    box.write("tree/a", "done just once");
    const Result result = box.run({"encode", "-r", "tree", "./tree/a"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "./tree/a: skipped: the same file as tree/a, done once\n"
                          "tree/a: locked as tree/a.Tessel with the fixed format\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(box.snapshot().size(), 2u) << "tree/ and tree/a.Tessel";
}

// Several files, one whose locked name is taken: it gets a free one beside it, as the window
// proposes for one file, and its line names it; the taken file and a file that might be locked to
// the first free name are left alone, whether named one by one or found in a tree.
TEST(Cli, SeveralFilesBesideTakenNamesAreLockedUnderFreeOnes) {
    const Sandbox box;
    for (const char* folder : {"", "tree/"}) {
        box.write(std::string(folder) + "plan.txt", "the plan");
        // Locked already, so the walk leaves it be too.
        box.write("older", "not ours to replace");
        box.encode("older");
        fs::rename(box.at("older.Tessel"), box.at(std::string(folder) + "plan.txt.Tessel"));
        box.write(std::string(folder) + "plan (2).txt", "a copy of it");
    }
    const Result named = box.run({"encode", "plan.txt", "plan (2).txt"});
    EXPECT_EQ(named.exitCode, 0) << named.err;
    EXPECT_EQ(named.out, "plan.txt: locked as 'plan (3).txt.Tessel' with the fixed format\n"
                         "'plan (2).txt': locked as 'plan (2).txt.Tessel' with the fixed format\n");
    const Result walked = box.run({"encode", "-r", "tree"});
    EXPECT_EQ(walked.exitCode, 0) << walked.err;
    EXPECT_NE(walked.out.find("tree/plan.txt: locked as 'tree/plan (3).txt.Tessel' with the fixed format\n"),
              std::string::npos)
        << walked.out;
    for (const char* folder : {"", "tree/"}) {
        EXPECT_EQ(box.run({"status", std::string(folder) + "plan.txt.Tessel"}).exitCode, 0);
        EXPECT_FALSE(fs::exists(box.at(std::string(folder) + "plan.txt")));
        EXPECT_EQ(box.run({"decode", std::string(folder) + "plan (3).txt.Tessel"}).exitCode, 0);
        EXPECT_EQ(box.read(std::string(folder) + "plan (3).txt"), "the plan");
    }
}

// In one tree a file is met again only by another of its names: the second is said to be the
// first, which the operation refuses for having other names.
TEST(Cli, AFileWithTwoNamesInOneTreeIsTakenOnce) {
    const Sandbox box;
    box.write("tree/a", "two names");
    fs::create_hard_link(box.at("tree/a"), box.at("tree/b"));
    const Result result = box.run({"encode", "-r", "tree"});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "tree/b: skipped: the same file as tree/a, done once\n");
    EXPECT_EQ(firstLine(result.err), std::string("tree/a: ") + TQuarnel::MsgHardLinks) << result.err;
    EXPECT_EQ(box.read("tree/b"), "two names");
}

// A closed standard stream is not a free descriptor for the user's file: nothing the tool says
// ends up inside a file it opened.
TEST(Cli, ClosedStandardStreamsNeverBecomeTheUsersFile) {
    const Sandbox box;
    box.write("doc", "the words");
    box.encode("doc");
    const std::string locked = box.read("doc.Tessel");

    const Result wrongKey = box.run({"decode", "doc.Tessel"}, "abc\ndef\nghi\nxxx\n", ".", {2});
    EXPECT_EQ(wrongKey.exitCode, 1);
    EXPECT_EQ(box.read("doc.Tessel"), locked);

    const Result noKeys = box.run({"decode", "doc.Tessel"}, kKeys, ".", {0});
    EXPECT_EQ(noKeys.exitCode, 2);
    EXPECT_EQ(box.read("doc.Tessel"), locked);

    const Result quiet = box.run({"decode", "doc.Tessel"}, kKeys, ".", {1, 2});
    EXPECT_EQ(quiet.exitCode, 0);
    EXPECT_EQ(box.read("doc"), "the words");
    EXPECT_FALSE(fs::exists(box.at("doc.Tessel")));
}

// A sub-folder swapped for a link to a folder outside the tree after the walk (while the key words
// are awaited): the files are worked on in the folders the walk opened, nothing outside is touched.
TEST(Cli, RecursiveWorkIsNotRedirectedByAFolderSwappedAfterTheWalk) {
    const Sandbox box;
    box.write("tree/sub/f.txt", "inside");
    box.write("elsewhere/f.txt", "outside");
    fs::create_directory_symlink("../elsewhere", box.at("tree/zz-link"));

    const Sandbox::Running cli = box.start({"encode", "-r", "tree"});
    // The link sorts last in the walk: once it is reported, the walk is over.
    const std::string walked = cli.readUntil("zz-link");
    fs::rename(box.at("tree/sub"), box.at("tree/moved"));
    fs::create_directory_symlink("../elsewhere", box.at("tree/sub"));
    const Result result = cli.finish(walked, true);
    EXPECT_EQ(result.exitCode, 0) << result.out;
    EXPECT_EQ(box.read("elsewhere/f.txt"), "outside");
    EXPECT_FALSE(fs::exists(box.at("elsewhere/f.txt.Tessel")));
    EXPECT_TRUE(fs::exists(box.at("tree/moved/f.txt.Tessel")));
    // Its line says where it is now.
    const std::string moved = fs::canonical(box.at("tree/moved")).string();
    EXPECT_NE(result.out.find(moved + "/f.txt: locked as " + moved + "/f.txt.Tessel"), std::string::npos) << result.out;
}

// The ways a batch is stopped from outside: a signal, or the reader of its standard output going
// away (| head -1).
struct StopCase {
    std::string name;
    /// The signal sent; 0: the test closes its end of standard output instead.
    int signal = 0;
    int exitCode = 0;
    /// The last line on standard error, saying why.
    std::string said;
};

const StopCase kStops[] = {
    {"Interrupt", SIGINT, 130, "tessel-cli: cancelled: the files not yet reached were not changed"},
    {"Terminate", SIGTERM, 130, "tessel-cli: cancelled: the files not yet reached were not changed"},
    {"HangUp", SIGHUP, 129,
     "tessel-cli: the terminal was closed (SIGHUP): cancelled: the files not yet reached were not changed"},
    {"ClosedOutput", 0, 141,
     "tessel-cli: standard output was closed: cancelled: the files not yet reached were not changed"},
};

class CliStop : public ::testing::TestWithParam<StopCase> {};

// A stop in the middle of a batch (Ctrl-C, SIGTERM from a service manager, a closed terminal, a
// reader that had enough): the files done before it are locked, every other one is as it was,
// and nothing is left in both forms or behind.
TEST_P(CliStop, LeavesEveryFileWhole) {
    const StopCase& stop = GetParam();
    const Sandbox box;
    // Enough small files for several groups.
    constexpr int kFiles = 3000;
    for (int i = 0; i < kFiles; ++i) {
        box.write("tree/f" + std::to_string(10000 + i), sampleBytes(100 + static_cast<std::size_t>(i % 97)));
    }
    const auto before = box.snapshot();

    Sandbox::Running cli = box.start({"encode", "-r", "tree"});
    ASSERT_EQ(::write(cli.keys, kKeys.data(), kKeys.size()), static_cast<ssize_t>(kKeys.size()));
    // The first group is done once its results come: the batch is under way.
    const std::string first = cli.readUntil("\n");
    if (stop.signal != 0) {
        ::kill(cli.pid, stop.signal);
    } else {
        ::close(std::exchange(cli.out, -1));
    }
    const Result stopped = cli.finish(first, false);
    EXPECT_EQ(stopped.exitCode, stop.exitCode) << stopped.err;
    // Only stops are reported: those of files begun, and why the rest was not reached.
    std::istringstream lines(stopped.err);
    std::string last;
    for (std::string line; std::getline(lines, line); last = line) {
        EXPECT_TRUE(line.ends_with(": cancelled: nothing was changed") || line == stop.said) << line;
    }
    EXPECT_EQ(last, stop.said);

    std::size_t reported = 0;
    for (std::size_t at = 0; (at = stopped.out.find(": locked as ", at)) != std::string::npos; ++at) {
        ++reported;
    }
    std::size_t locked = 0;
    const auto after = box.snapshot();
    for (const auto& [name, bytes] : after) {
        if (name.ends_with(".Tessel")) {
            const std::string input = name.substr(0, name.size() - std::strlen(".Tessel"));
            ++locked;
            EXPECT_EQ(before.count(input), 1u) << name;
            EXPECT_EQ(after.count(input), 0u) << name << " and its input are both there";
        } else {
            ASSERT_EQ(before.count(name), 1u) << name << " was left behind";
            EXPECT_EQ(bytes, before.at(name)) << name;
        }
    }
    EXPECT_GT(locked, 0u);
    EXPECT_LT(locked, static_cast<std::size_t>(kFiles));
    // Without a reader, the lines of the groups done after it went nowhere.
    if (stop.signal != 0) {
        EXPECT_EQ(locked, reported);
    } else {
        EXPECT_LE(reported, locked);
    }

    // What was locked opens to the very bytes it held.
    const Result opened = box.run({"decode", "-r", "tree"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_EQ(box.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliStop, ::testing::ValuesIn(kStops),
                         [](const ::testing::TestParamInfo<StopCase>& row) { return row.param.name; });

// A stop that comes once every file is done stops nothing: the run ends as it would have, every
// line said, and no word of a cancel. The test's end of standard output holds little and is not
// read once the files are done, so the run is still waiting to say its last lines when the signal
// comes.
TEST(CliStopLate, AStopAfterTheLastFileCancelsNothing) {
    const Sandbox box;
    constexpr int kFiles = 200;
    const std::string longName(120, 'n');
    for (int i = 0; i < kFiles; ++i) {
        box.write("tree/" + longName + std::to_string(1000 + i), sampleBytes(50));
    }
    Sandbox::Running cli = box.start({"encode", "-r", "tree"});
    ASSERT_GE(::fcntl(cli.out, F_SETPIPE_SZ, 4096), 0);
    ASSERT_EQ(::write(cli.keys, kKeys.data(), kKeys.size()), static_cast<ssize_t>(kKeys.size()));
    // Read as the lines come until no input is left: every file is done.
    std::string read;
    const auto inputsLeft = [&box] {
        std::size_t left = 0;
        for (const auto& entry : fs::directory_iterator(box.at("tree"))) {
            left += entry.path().extension() == ".Tessel" ? 0 : 1;
        }
        return left;
    };
    for (int polls = 0; inputsLeft() > 0; ++polls) {
        ASSERT_LT(polls, 6000) << "the files were not done";
        pollfd ready{cli.out, POLLIN, 0};
        char buffer[512];
        if (::poll(&ready, 1, 10) > 0) {
            const ssize_t n = ::read(cli.out, buffer, sizeof buffer);
            ASSERT_GT(n, 0);
            read.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ASSERT_EQ(::kill(cli.pid, SIGHUP), 0);
    const Result result = cli.finish(read, false);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::size_t reported = 0;
    for (std::size_t at = 0; (at = result.out.find(": locked as ", at)) != std::string::npos; ++at) {
        ++reported;
    }
    EXPECT_EQ(reported, static_cast<std::size_t>(kFiles));
}

// Runs body in a child process and returns its exit status: a batch under limits (a mount, a
// lower limit of descriptors) that must not reach the test itself.
int inChild(const std::function<int()>& body) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        int status = 99;
        try {
            status = body();
        } catch (...) {
            status = 98;
        }
        ::_exit(status);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What a batch left of files named in tree/: each must be locked, and none left in both forms.
enum Left { AllLocked = 0, BothForms = 1, NotLocked = 2, FailedRun = 3, NoMount = 77 };

int whatIsLeft(const Sandbox& box, const std::vector<std::string>& files) {
    for (const auto& file : files) {
        const bool plain = fs::exists(box.at(file));
        const bool locked = fs::exists(box.at(file + ".Tessel"));
        if (plain && locked) {
            return BothForms;
        }
        if (!locked) {
            return NotLocked;
        }
    }
    return AllLocked;
}

// Runs a system tool (mkfs, mount) quietly; true when it exits 0.
bool runTool(std::vector<std::string> args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& arg : args) {
        argv.push_back(arg.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    return spawned == 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A file system over the sandbox's work folder, seen by this process alone (a mount namespace of
// its own): a small tmpfs, a small ext4 on a loop device, whose folders need blocks of their own
// as names are added or moved aside and whose freed blocks are free again only once its journal
// is committed, or bindfs. False where mounting is not allowed here.
bool mountSmall(const Sandbox& box, const std::string& type) {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
        return false;
    }
    if (type == "tmpfs") {
        return ::mount("tessel-test", box.work().c_str(), "tmpfs", 0, "size=16m") == 0;
    }
    if (type == "bindfs") {
        // FUSE: a file system that makes no anonymous files, as vfat and exfat make none.
        const fs::path under = box.work().parent_path() / "under";
        fs::create_directory(under);
        return runTool({"bindfs", under.string(), box.work().string()});
    }
    const std::string image = (box.work().parent_path() / "small.img").string();
    return runTool({"truncate", "-s", "32M", image}) && runTool({"mkfs.ext4", "-q", "-F", image}) &&
           runTool({"mount", "-o", "loop", image, box.work().string()});
}

// A batch under pressure: a disk with room for little more than one file, or few descriptors
// and many folders. What the files before one hold is let go when it fails for want of either,
// and one that finds no room to be named or moved aside is tried again alone once its group is
// done, so every file that fits alone ends locked, and none is left in both forms.
class CliNearlyFullDisk : public ::testing::TestWithParam<std::string> {};

TEST_P(CliNearlyFullDisk, LocksEveryFileThatFitsAlone) {
    const Sandbox box;
    const int left = inChild([&] {
        if (!mountSmall(box, GetParam())) {
            return static_cast<int>(NoMount);
        }
        std::vector<std::string> files;
        for (int i = 0; i < 1200; ++i) {
            files.push_back("tree/f" + std::to_string(10000 + i));
            box.write(files.back(), sampleBytes(100 + static_cast<std::size_t>(i * 7919 % 8900)));
        }
        // All but 2 MB of what is left is taken.
        struct statvfs space {};
        ::statvfs(box.work().c_str(), &space);
        const std::uint64_t free = static_cast<std::uint64_t>(space.f_bavail) * space.f_frsize;
        const std::uint64_t ballast = free > (2u << 20) ? free - (2u << 20) : 0;
        std::ofstream(box.at("ballast"), std::ios::binary) << std::string(ballast, 'b');
        const Result result = box.run({"encode", "-r", "tree", "--wipe"});
        const int state = whatIsLeft(box, files);
        ::umount2(box.work().c_str(), MNT_DETACH);
        return state != AllLocked ? state : result.exitCode != 0 ? static_cast<int>(FailedRun) : 0;
    });
    if (left == NoMount) {
        GTEST_SKIP() << "mounting a small " << GetParam() << " is not allowed here";
    }
    EXPECT_EQ(left, AllLocked) << box.lastErrors().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(CliUnderPressure, CliNearlyFullDisk, ::testing::Values("tmpfs", "ext4"),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });

// Where the file system makes no anonymous files, a new file stands under a hidden name until it
// is named, listed first in the run's record: a kill in the middle of a large batch leaves only the
// few files of the groups under way so (groups are small there), and the next run cleans up what
// the record lists, says so, and does the rest. Nothing hidden is left, and every file opens again.
class CliWithoutAnonymousFiles : public ::testing::TestWithParam<std::string> {};

TEST_P(CliWithoutAnonymousFiles, TheNextRunCleansUpWhatAKillLeft) {
    const std::string command = GetParam();
    const Sandbox box;
    constexpr int kFiles = 2000;
    const auto nameOf = [](int i) { return "tree/f" + std::to_string(10000 + i); };
    const auto bytesOf = [](int i) { return sampleBytes(100 + static_cast<std::size_t>(i % 97)); };
    const int left = inChild([&] {
        if (!mountSmall(box, "bindfs")) {
            return static_cast<int>(NoMount);
        }
        for (int i = 0; i < kFiles; ++i) {
            box.write(nameOf(i), bytesOf(i));
        }
        if (command == "decode" && box.run({"encode", "-r", "tree"}).exitCode != 0) {
            return 94;
        }
        // What the command works on ends in .Tessel when it opens them, and not when it locks them.
        const bool fromLocked = command == "decode";
        Sandbox::Running cli = box.start({command, "-r", "tree", "--wipe"});
        if (::write(cli.keys, kKeys.data(), kKeys.size()) != static_cast<ssize_t>(kKeys.size())) {
            return 90;
        }
        cli.readUntil("\n");
        ::kill(cli.pid, SIGKILL);
        ::close(cli.keys);
        ::close(cli.out);
        ::waitpid(cli.pid, nullptr, 0);
        const auto count = [&box](const auto& which) {
            std::size_t n = 0;
            for (const auto& entry : fs::directory_iterator(box.at("tree"))) {
                n += which(entry.path().filename().string()) ? 1 : 0;
            }
            return n;
        };
        const std::size_t hidden = count([](const std::string& name) { return isScratchName(name); });
        const std::size_t notReached = count([&](const std::string& name) {
            return !isScratchName(name) && name.rfind(".tessel-run.", 0) != 0 &&
                   name.ends_with(".Tessel") == fromLocked;
        });
        const Result again = box.run({command, "-r", "tree"});
        std::size_t cleaned = 0;
        for (std::size_t at = 0; (at = again.err.find("left by an interrupted run", at)) != std::string::npos; ++at) {
            ++cleaned;
        }
        for (std::size_t at = 0; (at = again.out.find("left by an interrupted run", at)) != std::string::npos; ++at) {
            ++cleaned;
        }
        const std::size_t stillHidden = count([](const std::string& name) { return name.rfind(".tessel-", 0) == 0; });
        // Every file opens again, whole (one the kill left in both forms is whole under its name).
        if (command == "encode") {
            box.run({"decode", "-r", "tree"});
        }
        bool whole = true;
        for (int i = 0; i < kFiles && whole; ++i) {
            whole = box.read(nameOf(i)) == bytesOf(i);
        }
        ::umount2(box.work().c_str(), MNT_DETACH);
        // Killed in the middle, the groups being written, flushed and destroyed at once, of 8 files
        // each, are all it may leave under hidden names; the second run cleans up each.
        return notReached == 0 ? 93 : hidden > 24 ? 91 : cleaned != hidden || stillHidden != 0 ? 92 : !whole ? 95 : 0;
    });
    if (left == NoMount) {
        GTEST_SKIP() << "mounting bindfs is not allowed here (or it is not installed)";
    }
    EXPECT_EQ(left, 0) << box.lastErrors().substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliWithoutAnonymousFiles, ::testing::Values("encode", "decode"),
                         [](const ::testing::TestParamInfo<std::string>& row) { return row.param; });

// A run given one FILE meets the records in its folder: what the record of a run that is gone lists
// goes where the whole file is beside it (plain bytes overwritten first), and is said; a name of
// ours that no record lists, and the record of a run still at work (its lock held) with what it
// lists, stay as they were.
TEST(Cli, ARunCleansUpOnlyWhatTheRecordOfAGoneRunLists) {
    const Sandbox box;
    box.write("a", "plain words");
    const auto record = [&box](const std::string& id, const std::string& listed) {
        box.write(".tessel-run." + id, std::string("Tessel run record\n") + '\0' + listed + '\0');
        box.write(listed, "half of what was read");
    };
    record("0123abcd", ".tessel-a.Tessel.0123abcd00000000");
    record("fedcba98", ".tessel-a.Tessel.fedcba9800000000");
    const std::string unlisted = ".tessel-a.Tessel.0123abcd00000001";
    box.write(unlisted, "not listed");
    const Descriptor alive(::open(box.at(".tessel-run.fedcba98").c_str(), O_RDONLY | O_CLOEXEC));
    ASSERT_EQ(::flock(alive.get(), LOCK_EX), 0);

    const Result encoded = box.run({"encode", "a"});
    ASSERT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_NE(encoded.out.find(".tessel-a.Tessel.0123abcd00000000: overwritten and removed: plain bytes left by "
                               "an interrupted run of Tessel"),
              std::string::npos)
        << encoded.out;
    auto left = box.snapshot();
    EXPECT_EQ(left.count("a.Tessel"), 1u);
    left.erase("a.Tessel");
    EXPECT_EQ(left, (std::map<std::string, std::string>{
                        {".tessel-run.fedcba98",
                         std::string("Tessel run record\n") + '\0' + ".tessel-a.Tessel.fedcba9800000000" + '\0'},
                        {".tessel-a.Tessel.fedcba9800000000", "half of what was read"},
                        {unlisted, "not listed"}}));
}

TEST(CliUnderPressure, FewDescriptorsAndManyFoldersLockEveryFile) {
    const Sandbox box;
    std::vector<std::string> files;
    for (int folder = 0; folder < 300; ++folder) {
        for (const char* name : {"a", "b"}) {
            files.push_back("tree/d" + std::to_string(1000 + folder) + "/" + name);
            box.write(files.back(), "some words in " + files.back());
        }
    }
    const int left = inChild([&] {
        const struct rlimit few { 256, 256 };
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) {
            return 97;
        }
        const Result result = box.run({"encode", "-r", "tree"});
        return result.exitCode != 0 ? static_cast<int>(FailedRun) : 0;
    });
    EXPECT_EQ(left, 0) << box.lastErrors().substr(0, 2000);
    EXPECT_EQ(whatIsLeft(box, files), AllLocked);
    const Result opened = box.run({"decode", "-r", "tree"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err.substr(0, 2000);
    for (const auto& file : files) {
        EXPECT_EQ(box.read(file), "some words in " + file);
    }
}

// A chain of folders far deeper than the descriptors the process may open, each with a file: the
// walk and the work hold only a few folders open at a time, and every folder opened again is the
// very one listed. One swapped for another after the walk keeps the files below it from being
// reached, and nothing in the new one is touched.
TEST(CliUnderPressure, AChainDeeperThanTheDescriptorsIsWorkedOnInTheFoldersListed) {
    constexpr int kDepth = 1200;
    constexpr int kSwapped = 600;
    const Sandbox box;
    std::string folder = "chain";
    std::string swapped;
    for (int level = 0; level < kDepth; ++level) {
        box.write(folder + "/f", "level " + std::to_string(level));
        folder += "/d";
        if (level + 1 == kSwapped) {
            swapped = folder;
        }
    }
    // Sorts after d: once it is reported, the walk is over.
    fs::create_directory_symlink("d", box.at("chain/zz-link"));
    const int exitCode = inChild([&] {
        const struct rlimit few { 64, 64 };
        if (::setrlimit(RLIMIT_NOFILE, &few) != 0) {
            return 97;
        }
        const Sandbox::Running cli = box.start({"encode", "-r", "chain"});
        const std::string walked = cli.readUntil("zz-link");
        fs::rename(box.at(swapped), box.at(swapped + "-moved"));
        box.write(swapped + "/f", "planted");
        return cli.finish(walked, true).exitCode;
    });
    EXPECT_EQ(exitCode, 1);
    const std::string errors = box.lastErrors();
    folder = "chain";
    for (int level = 0; level < kDepth; ++level) {
        const bool reached = level < kSwapped;
        EXPECT_EQ(fs::exists(box.at(folder + "/f.Tessel")), reached) << level;
        if (!reached) {
            EXPECT_EQ(box.read(folder + "/f"), "level " + std::to_string(level));
        }
        folder += level + 1 == kSwapped ? "/d-moved" : "/d";
    }
    EXPECT_EQ(box.read(swapped + "/f"), "planted");
    std::size_t unreached = 0;
    for (std::size_t at = 0; (at = errors.find(": cannot be reached: ", at)) != std::string::npos; ++at) {
        ++unreached;
    }
    EXPECT_EQ(unreached, static_cast<std::size_t>(kDepth - kSwapped)) << errors.substr(0, 2000);
    EXPECT_NE(errors.find("another folder than the one listed"), std::string::npos) << errors.substr(0, 2000);
}

// A link another user planted in a sticky folder everyone may write to does not lead root's backup
// copy over root's own file, whatever the kernel's own rule is set to; a link root made there is
// followed.
TEST(Cli, ABackupPathIsNotLedAwayByAnotherUsersLink) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root, to be another user in a child";
    }
    const Sandbox box;
    // Every user may reach the shared folder.
    fs::permissions(box.work().parent_path(), fs::perms(0755));
    fs::permissions(box.work(), fs::perms(0755));
    fs::create_directory(box.at("shared"));
    ::chmod(box.at("shared").c_str(), 01777);
    box.write("private/copy", "root's own file");
    ::chmod(box.at("private").c_str(), 0700);
    const int planted = inChild([&] {
        if (::setgid(65534) != 0 || ::setuid(65534) != 0) {
            return 1;
        }
        return ::symlink(box.at("private").c_str(), box.at("shared/theirs").c_str()) == 0 ? 0 : 2;
    });
    ASSERT_EQ(planted, 0);
    fs::create_directory_symlink(box.at("private"), box.at("shared/mine"));
    box.write("doc", "the user's words");

    const Result led = box.run({"encode", "doc", "--backup", "shared/theirs/copy"});
    EXPECT_EQ(led.exitCode, 1);
    EXPECT_NE(led.err.find("another user made in a sticky folder"), std::string::npos) << led.err;
    EXPECT_EQ(box.read("private/copy"), "root's own file");
    EXPECT_EQ(box.read("doc"), "the user's words");

    const Result followed = box.run({"encode", "doc", "--backup", "shared/mine/copy"});
    EXPECT_EQ(followed.exitCode, 0) << followed.err;
    EXPECT_EQ(box.read("private/copy"), "the user's words");
}

// A name in a walked folder that starts with our scratch prefix, and the files beside it.
struct LookalikeCase {
    std::string name;
    std::vector<std::string> beside;
    std::string lookalike;
    /// A leftover of ours: named, skipped and kept; otherwise an ordinary file, locked and opened.
    bool ours = false;
    /// What the note says the leftover holds, where the files beside it tell.
    std::string what;
    /// What the lookalike holds.
    std::string content = "the lookalike";
};

const char* const kPlainOf = " (plain bytes of tree/c.txt.Tessel, perhaps cut short or overwritten in part; "
                             "tree/c.txt.Tessel is whole: once it opens, delete them with a tool that overwrites)";
const char* const kLockedStart = "LOCKED, the lookalike";

const LookalikeCase kLookalikes[] = {
    {"OnlyThePrefix", {}, ".tessel-config", false, ""},
    {"NoFileItBelongsTo", {"other.txt"}, ".tessel-d.txt.0123456789abcdef", false, ""},
    {"TagInCapitals", {"b.txt"}, ".tessel-b.txt.0123456789ABCDEF", false, ""},
    {"TagTooShort", {"b.txt"}, ".tessel-b.txt.0123456789abcde", false, ""},
    {"MoreAfterTheTag", {"b.txt"}, ".tessel-b.txt.0123456789abcdef.bak", false, ""},
    {"NewFileBesideItsInput",
     {"b.txt"},
     ".tessel-b.txt.Tessel.0123456789abcdef",
     true,
     " (a locked copy of tree/b.txt; tree/b.txt is whole: delete the copy)",
     kLockedStart},
    // Named like a locked copy, but plain: the user's own.
    {"PlainNamedLikeANewFile", {"d.txt"}, ".tessel-d.txt.Tessel.0123456789abcdef", false, ""},
    {"InputBesideItsLockedFile", {"c.txt.Tessel"}, ".tessel-c.txt.0123456789abcdef", true, kPlainOf},
    {"LockedInputBesideItsOpenedFile",
     {"e"},
     ".tessel-e.Tessel.0123456789abcdef",
     true,
     " (a locked copy of tree/e; tree/e is whole: delete the copy)",
     kLockedStart},
    {"EmptyNewFileBesideItsInput",
     {"b.txt"},
     ".tessel-b.txt.Tessel.0123456789abcdef",
     true,
     " (an empty file; tree/b.txt is whole: delete it)",
     ""},
    {"LockedInputCutInItsWipe",
     {"e"},
     ".tessel-e.Tessel.0123456789abcdef",
     true,
     " (what is left of a locked file overwritten before its removal; tree/e is whole: delete it)",
     std::string(8, '\0') + "KED, the rest"},
    {"BackupBesideTheOneItReplaces", {"f", "f.Tessel"}, ".tessel-f.0123456789abcdef", true, ""},
    {"CutNameBesideItsInput",
     {std::string(100, 'n')},
     ".tessel-" + std::string(64, 'n') + ".0123456789abcdef",
     true,
     ""},
};

class CliLookalike : public ::testing::TestWithParam<LookalikeCase> {};

// Only the exact shape of our scratch names, beside a file a run of ours made it for, is taken
// for a leftover: reported as a failure and kept. Anything else is the user's file like any other.
TEST_P(CliLookalike, OnlyOurOwnLeftoversAreSkipped) {
    const LookalikeCase& lookalike = GetParam();
    const Sandbox box;
    for (const auto& name : lookalike.beside) {
        // A file whose name ends in .Tessel starts like a locked one: encode leaves it alone.
        box.write("tree/" + name, name.ends_with(".Tessel") ? "LOCKED, for the walk" : "beside it");
    }
    box.write("tree/" + lookalike.lookalike, lookalike.content);
    const auto before = box.snapshot();
    const std::string path = "tree/" + lookalike.lookalike;

    const Result encoded = box.run({"encode", "-r", "tree"});
    const std::string skipped =
        path + ": skipped: a temporary file left by an interrupted run of Tessel" + lookalike.what + "\n";
    if (lookalike.ours) {
        EXPECT_EQ(encoded.exitCode, 1) << encoded.err;
        EXPECT_NE(encoded.err.find(skipped), std::string::npos) << encoded.err;
        EXPECT_EQ(encoded.out.find(lookalike.lookalike), std::string::npos) << encoded.out;
        EXPECT_EQ(box.read(path), lookalike.content);
        return;
    }
    EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
    EXPECT_NE(encoded.out.find(path + ": locked as " + path + ".Tessel with the fixed format\n"), std::string::npos)
        << encoded.out;
    EXPECT_FALSE(fs::exists(box.at(path)));
    const Result opened = box.run({"decode", "-r", "tree"});
    EXPECT_EQ(opened.exitCode, 0) << opened.err;
    EXPECT_EQ(box.snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliLookalike, ::testing::ValuesIn(kLookalikes),
                         [](const ::testing::TestParamInfo<LookalikeCase>& row) { return row.param.name; });

// The prompts and answers of one round of key words at a terminal; again: the second round.
std::vector<Exchange> typedRound(const std::array<std::string, 4>& words, bool again) {
    const std::array<const char*, 4> labels{"First Part", "Second Part", "SOffSet Number", "OffSet Number"};
    std::vector<Exchange> round;
    for (std::size_t i = 0; i < words.size(); ++i) {
        round.push_back({std::string(labels[i]) + (again ? " again: " : ": "), words[i] + "\n"});
    }
    return round;
}

const std::array<std::string, 4> kTypedKeys{"abc", "def", "ghi", "jkl"};

// What was typed is never shown: echo is off for both rounds.
void expectNoKeyWordShown(const std::string& shown) {
    for (const char* word : {"abc", "def", "ghi", "jkl", "abd", "gha", "jkm"}) {
        EXPECT_EQ(shown.find(word), std::string::npos) << word << " shown in:\n" << shown;
    }
}

// A typing mistake nobody can see must not lock a file with words its owner doesn't know:
// encode asks a second time; decode doesn't, a wrong word there is refused harmlessly.
TEST(CliAtTerminal, EncodeAsksTwiceAndDecodeOnce) {
    const Sandbox box;
    box.write("doc", "my own words");

    std::vector<Exchange> encodeConversation = typedRound(kTypedKeys, false);
    for (const Exchange& exchange : typedRound(kTypedKeys, true)) {
        encodeConversation.push_back(exchange);
    }
    const Result encoded = box.runAtTerminal({"encode", "doc"}, encodeConversation);
    EXPECT_EQ(encoded.exitCode, 0) << encoded.out;
    EXPECT_NE(encoded.out.find("doc: locked as doc.Tessel"), std::string::npos) << encoded.out;
    expectNoKeyWordShown(encoded.out);
    EXPECT_EQ(box.snapshot().count("doc"), 0u);

    const Result decoded = box.runAtTerminal({"decode", "doc.Tessel"}, typedRound(kTypedKeys, false));
    EXPECT_EQ(decoded.exitCode, 0) << decoded.out;
    EXPECT_EQ(decoded.out.find("again"), std::string::npos) << decoded.out;
    EXPECT_NE(decoded.out.find("doc.Tessel: opened as doc"), std::string::npos) << decoded.out;
    expectNoKeyWordShown(decoded.out);
    EXPECT_EQ(box.snapshot(), (std::map<std::string, std::string>{{"doc", "my own words"}}));
}

struct SecondTypingCase {
    const char* name;
    std::vector<Exchange> secondRound;
    std::string message;
};

void PrintTo(const SecondTypingCase& c, std::ostream* os) {
    *os << c.name;
}

class CliSecondTyping : public ::testing::TestWithParam<SecondTypingCase> {};

// A second typing that differs, or never comes, locks nothing; the message names the words that
// differ and never shows them.
TEST_P(CliSecondTyping, LocksNothing) {
    const SecondTypingCase& c = GetParam();
    const Sandbox box;
    box.write("doc", "my own words");
    const auto before = box.snapshot();

    std::vector<Exchange> conversation = typedRound(kTypedKeys, false);
    conversation.insert(conversation.end(), c.secondRound.begin(), c.secondRound.end());
    const Result result = box.runAtTerminal({"encode", "doc"}, conversation);
    EXPECT_EQ(result.exitCode, 2) << result.out;
    EXPECT_NE(result.out.find("tessel-cli: " + c.message), std::string::npos) << result.out;
    expectNoKeyWordShown(result.out);
    EXPECT_EQ(box.snapshot(), before);
}

const SecondTypingCase kSecondTypings[] = {
    {"OneWordDiffers", typedRound({"abc", "def", "ghi", "jkm"}, true),
     "OffSet Number was typed differently the second time: nothing was changed"},
    {"TwoWordsDiffer", typedRound({"abd", "def", "gha", "jkl"}, true),
     "First Part and SOffSet Number were typed differently the second time"},
    {"InputEndsInTheSecondRound",
     {{"First Part again: ", "abc\n"}, {"Second Part again: ", "\x04"}},
     "standard input ended before the key words were typed a second time (Second Part is missing)"},
};

INSTANTIATE_TEST_SUITE_P(CliAtTerminal, CliSecondTyping, ::testing::ValuesIn(kSecondTypings),
                         [](const auto& row) { return std::string(row.param.name); });

TEST(Cli, HelpAndVersion) {
    const Sandbox box;
    const Result version = box.run({"--version"}, "");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string("tessel-cli ") + kVersion + "\n");

    const Result help = box.run({"encode", "--help"}, "");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(help.out.find("Usage:"), std::string::npos);
    EXPECT_NE(help.out.find("First Part, Second Part, SOffSet Number, OffSet Number"), std::string::npos);
    EXPECT_EQ(help.err, "");
}

} // namespace
} // namespace tessel::cli
