#include "Quarnel.h"
#include "TestSupport.h"
#include "files/FaultInjection.h"
#include "files/FileLayer.h"
#include "pipeline/Stream.h"
#include "words/Sentences.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tessel {
namespace {

using namespace test;

// The known-answer files were made with these words; changing one makes the comparisons fail.
const std::string kOffset1 = "Tk7Qz";
const std::string kPart1 = "x9!a";
const std::string kOffset2 = "OffSetWord";
const std::string kPart2 = "P4rt";

std::string key1() {
    SecretText key;
    TQuarnel::DeriveKey(kOffset1, kPart1, key);
    return std::string(key.view());
}

class Format : public ::testing::Test {
protected:
    ScratchDir dir;
    RecordingInfoBox box;
    // box is declared first because members are built in order and q is constructed with it.
    TQuarnel q{box};
    // Filler comes from a random source otherwise, and the output could not be compared byte by
    // byte with a stored file.
    void SetUp() override { useZeroFiller(q); }

    /// Flips a byte of the new file being written: it has no name yet, so it is the one descriptor
    /// of a removed file. Whether it was found.
    static bool flipAByteOfTheUnnamedFile(off_t at) {
        for (int fd = 3; fd < 1024; ++fd) {
            char link[4096];
            const ssize_t n = ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), link, sizeof link - 1);
            if (n > 0 && std::string(link, static_cast<std::size_t>(n)).find("(deleted)") != std::string::npos) {
                std::uint8_t byte = 0;
                if (::pread(fd, &byte, 1, at) != 1) {
                    return false;
                }
                byte ^= 0x20;
                return ::pwrite(fd, &byte, 1, at) == 1;
            }
        }
        return false;
    }

    /// A file large enough to be read back beside its writing ("doc"), and what it locks to
    /// ("doc.Tessel", which stays).
    std::pair<std::string, std::string> lockALargeFile(std::uint32_t seed) {
        setKeyWords(q, kPart1, kPart2, kOffset1, kOffset2);
        std::string plain = randomBytes((std::size_t{8} << 20) + 7, seed);
        writeAll("doc", plain);
        q.SetFile_In("doc");
        q.SetFile_Out("doc.Tessel");
        EXPECT_EQ(q.Run('c').kind, OperationResult::Kind::Done);
        return {std::move(plain), readAll("doc.Tessel")};
    }
};

// Known-answer files (tests/data/vectors/MANIFEST.txt): one pass, owner "Accounts Dept", filler 0x00.
class OnePassVectors : public Format, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(OnePassVectors, EncodeWritesAndDecodeReadsTheKnownFile) {
    const std::size_t n = GetParam();
    const std::string name = "pass_" + std::to_string(n) + ".locked";
    const std::string expected = vectorFile(name);
    writeAll("plain", vectorPlain(n));
    q.SetOwner("Accounts Dept");
    q.EncodePass("plain", "out", key1());
    EXPECT_EQ(readAll("out"), expected);

    writeAll("given", expected);
    // A false result means the key doesn't match the check bytes; a file cut short or an output
    // name already taken raises FileError.
    ASSERT_TRUE(q.DecodePass("given", "back", key1()));
    EXPECT_EQ(readAll("back"), vectorPlain(n));
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"back", "given", "out", "plain"}));
}

INSTANTIATE_TEST_SUITE_P(KnownAnswers, OnePassVectors, ::testing::Values(0, 1, 2, 300, 30000, 30001, 60123));

TEST_F(Format, TwentyCharacterOwnerFillsTheFieldUpToTheSeparator) {
    const std::string expected = vectorFile("owner20.locked");
    // The plain length follows from the stored file: what comes after the header is body, and a
    // pass doesn't change its length.
    writeAll("plain", vectorPlain(expected.size() - TQuarnel::HeaderSize));
    q.SetOwner("ABCDEFGHIJKLMNOPQRST");
    q.EncodePass("plain", "out", key1());
    EXPECT_EQ(readAll("out"), expected);
    ByteString owner;
    q.ReadOwner("out", owner);
    EXPECT_EQ(owner, "ABCDEFGHIJKLMNOPQRST");
}

// Two-layer known-answer files, made by the whole Encode: first key 1, then key 2, owner "Self".
class TwoLayerVectors : public Format, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(TwoLayerVectors, ExecuteEncodesAndDecodesTheKnownFile) {
    const std::size_t n = GetParam();
    const std::string expected = vectorFile("encode_" + std::to_string(n) + ".locked");
    writeAll("plain", vectorPlain(n));
    // The order here is both parts and then both offsets, while DeriveKey takes the offset before
    // the part.
    setKeyWords(q, kPart1, kPart2, kOffset1, kOffset2);
    q.SetFile_In("plain");
    q.SetFile_Out("plain.Tessel");
    q.Execute('c');
    EXPECT_TRUE(box.texts.empty());
    EXPECT_EQ(readAll("plain.Tessel"), expected);
    // The input is removed once the output stands, so the decode below can write plain without
    // meeting an existing file.
    EXPECT_FALSE(fileExists("plain"));

    q.SetFile_In("plain.Tessel");
    q.SetFile_Out("plain");
    q.Execute('d');
    EXPECT_TRUE(box.texts.empty());
    EXPECT_EQ(readAll("plain"), vectorPlain(n));
    EXPECT_EQ(listDir("."), std::vector<std::string>{"plain"});
}

// Six bytes is the shortest input Execute can work on, as a shorter file counts as inaccessible; a
// single pass has no such limit and starts at 0 above.
INSTANTIATE_TEST_SUITE_P(KnownAnswers, TwoLayerVectors, ::testing::Values(6, 30001));

// Encode writes both layers in one stream, in runs that don't line up with the outer layer's
// blocks; the result must be what the two passes write one after the other, at any length.
TEST_F(Format, OneStreamWritesWhatTwoPassesWrite) {
    setKeyWords(q, kPart1, kPart2, kOffset1, kOffset2);
    // The last one is read back beside the writing.
    for (const std::size_t n : {std::size_t{6}, kBlockSize - LockedHeader::Size, kBlockSize, kIoChunk + 77,
                                3 * kIoChunk + LockedHeader::Size, std::size_t{9} << 20}) {
        SCOPED_TRACE(n);
        const std::string plain = randomBytes(n, static_cast<std::uint32_t>(n));
        writeAll("plain", plain);
        q.EncodePass("plain", "inner", q.FKey1());
        q.EncodePass("inner", "outer", q.FKey2());
        q.SetFile_In("plain");
        q.SetFile_Out("plain.Tessel");
        q.Execute('c');
        ASSERT_TRUE(box.texts.empty());
        EXPECT_TRUE(readAll("plain.Tessel") == readAll("outer"));

        q.SetFile_In("outer");
        q.SetFile_Out("plain");
        q.Execute('d');
        ASSERT_TRUE(box.texts.empty());
        EXPECT_TRUE(readAll("plain") == plain);
        for (const char* name : {"plain", "plain.Tessel", "inner"}) {
            ::unlink(name);
        }
    }
}

// A large file is read back on a second thread as it is written: a failure at any call, or a
// stop, leaves the input as it was, or the whole new file alone.
TEST_F(Format, ReadingBackBesideTheWritingFailsAndStopsCleanly) {
    const auto large = lockALargeFile(11);
    const std::string& plain = large.first;
    const std::string& locked = large.second;
    ASSERT_FALSE(HasFailure());
    for (const bool encoding : {true, false}) {
        const std::string& from = encoding ? plain : locked;
        const std::string& to = encoding ? locked : plain;
        const std::string in = encoding ? "doc" : "doc.Tessel";
        const std::string out = encoding ? "doc.Tessel" : "doc";
        ::unlink(out.c_str());
        writeAll(in, from);
        q.SetFile_In(in);
        q.SetFile_Out(out);
        OperationResult result;
        failEachCallInTurn(
            encoding ? "encode, failing call " : "decode, failing call ", 500,
            [&](std::uint64_t n) {
                FaultInjection::arm(n);
                result = q.Run(encoding ? 'c' : 'd');
            },
            [&](std::uint64_t, bool fired) {
                const bool done = !fileExists(in);
                EXPECT_TRUE(readAll(done ? out : in) == (done ? to : from));
                EXPECT_EQ(listDir("."), std::vector<std::string>{done ? out : in});
                if (!fired) {
                    EXPECT_EQ(result.kind, OperationResult::Kind::Done);
                }
                if (done) {
                    ::unlink(out.c_str());
                    writeAll(in, from);
                }
            });
        ASSERT_FALSE(HasFatalFailure());
        int asked = 0;
        q.SetCancelCheck([&asked] { return ++asked > 3; });
        EXPECT_EQ(q.Run(encoding ? 'c' : 'd').kind, OperationResult::Kind::Cancelled);
        EXPECT_EQ(listDir("."), std::vector<std::string>{in});
        EXPECT_TRUE(readAll(in) == from);
        q.SetCancelCheck({});
    }
}

// The new file of a large file is held against what the writer read, on the reader beside it: a
// byte of the new file changed behind the writer's back, just before the reader comes to it, fails
// the file with the input as it was and no new file left, either way, fixed or strong.
TEST_F(Format, ANewFileThatDoesNotGiveBackWhatWasReadIsCaughtBesideTheWriting) {
    for (const bool strong : {false, true}) {
        q.SetStrong(strong);
        q.SetStrongKeyring(cheapKeyring());
        const auto large = lockALargeFile(12);
        ASSERT_FALSE(HasFailure());
        for (const bool encoding : {true, false}) {
            SCOPED_TRACE(std::string(strong ? "strong " : "fixed ") + (encoding ? "encode" : "decode"));
            const std::string& from = encoding ? large.first : large.second;
            const std::string in = encoding ? "doc" : "doc.Tessel";
            const std::string out = encoding ? "doc.Tessel" : "doc";
            ::unlink(out.c_str());
            writeAll(in, from);
            bool changed = false;
            FaultInjection::observe([&](Step step, const std::string& path) {
                if (!changed && step == Step::Read && path == out) {
                    changed = flipAByteOfTheUnnamedFile(LockedHeader::BothHeaders + 1000);
                }
            });
            q.SetFile_In(in);
            q.SetFile_Out(out);
            const OperationResult result = q.Run(encoding ? 'c' : 'd');
            FaultInjection::observe(nullptr);
            ASSERT_TRUE(changed);
            EXPECT_EQ(result.kind, OperationResult::Kind::Failed);
            EXPECT_EQ(result.message, TQuarnel::MsgInternalProblem);
            ASSERT_TRUE(result.failure.has_value());
            EXPECT_EQ(result.failure->step, Step::ReadBack);
            EXPECT_EQ(listDir("."), std::vector<std::string>{in});
            EXPECT_TRUE(readAll(in) == from);
        }
        ::unlink("doc");
        ::unlink("doc.Tessel");
    }
}

TEST_F(Format, RoundTripsEveryLengthAndNestsASecondPass) {
    q.SetRandomSource({}); // real filler: readers must not depend on it
    for (const std::size_t n :
         {std::size_t{0}, std::size_t{1}, kBlockSize - 1, kBlockSize, kBlockSize + 1, 2 * kBlockSize + 1}) {
        SCOPED_TRACE(n);
        const std::string plain = randomBytes(n, static_cast<std::uint32_t>(n));
        writeAll("plain", plain);
        q.EncodePass("plain", "inner", key1());
        ASSERT_EQ(readAll("inner").size(), n + LockedHeader::Size);
        // The inner file, header included, is ordinary input to the second pass, so the outer file
        // grows by one more header.
        q.EncodePass("inner", "outer", "\x01\x02");
        const std::string outer = readAll("outer");
        ASSERT_EQ(outer.size(), n + LockedHeader::BothHeaders);
        ASSERT_TRUE(q.DecodePass("outer", "peeled", "\x01\x02"));
        EXPECT_EQ(readAll("peeled").substr(0, 6), "LOCKED");
        ASSERT_TRUE(q.DecodePass("peeled", "back", key1()));
        EXPECT_EQ(readAll("back"), plain);
        for (const char* name : {"inner", "outer", "peeled", "back"}) {
            ::unlink(name);
        }
    }
}

TEST_F(Format, WrongKeyWritesNothingAndAnEqualCheckDecodesTheSame) {
    const std::string plain = randomBytes(1000, 7);
    writeAll("plain", plain);
    q.EncodePass("plain", "locked", key1());
    EXPECT_FALSE(q.DecodePass("locked", "back", "wrong"));
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"locked", "plain"}));

    // Another key with the same check bytes: the key enters the body only through A and B.
    const std::string key = key1();
    // Adding (+1, -2, +1) to the first three bytes keeps both weighted sums.
    std::string twin = key;
    // For weights that rise evenly, w, w + d and w + 2d, the change is w - 2(w + d) + (w + 2d) =
    // 0; with 1, 2 and 3 it is 1 - 4 + 3 = 0.
    twin[0] = static_cast<char>(twin[0] + 1);
    twin[1] = static_cast<char>(twin[1] - 2);
    twin[2] = static_cast<char>(twin[2] + 1);
    ASSERT_NE(twin, key);
    // A byte that wrapped round at either end would upset that balance, so the equal checks are
    // asserted before they are relied on.
    ASSERT_EQ(TQuarnel::KeyCheckA(twin), TQuarnel::KeyCheckA(key));
    ASSERT_EQ(TQuarnel::KeyCheckB(twin), TQuarnel::KeyCheckB(key));
    ASSERT_TRUE(q.DecodePass("locked", "back", twin));
    EXPECT_EQ(readAll("back"), plain);
}

TEST_F(Format, ExistingOutputFailsAtTheEndAndNothingIsLeft) {
    writeAll("plain", randomBytes(40000, 3));
    writeAll("out", "mine");
    EXPECT_THROW(q.EncodePass("plain", "out", key1()), FileError);
    EXPECT_EQ(readAll("out"), "mine");
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"out", "plain"}));

    // Decoding needs a valid locked file and the right key here, or it would stop before the
    // output name matters.
    q.EncodePass("plain", "locked", key1());
    EXPECT_THROW(q.DecodePass("locked", "out", key1()), FileError);
    EXPECT_EQ(readAll("out"), "mine");
    EXPECT_EQ(listDir("."), (std::vector<std::string>{"locked", "out", "plain"}));
}

// The new file has no name until it is complete: a file or link beside it, whatever its name, is
// the user's and is neither followed nor touched.
TEST_F(Format, FilesAndLinksBesideTheOutputAreLeftAlone) {
    writeAll("victim", "precious");
    ASSERT_EQ(::symlink("victim", "Tempor.ghost"), 0);
    writeAll("dummy.ghost", "a user's file");
    writeAll("plain", "some plain text");
    q.EncodePass("plain", "out", key1());
    ASSERT_TRUE(q.DecodePass("out", "back", key1()));
    EXPECT_EQ(readAll("back"), "some plain text");
    EXPECT_EQ(readAll("victim"), "precious");
    // Reading through the link gives victim's text, so the link still stands.
    EXPECT_EQ(readAll("Tempor.ghost"), "precious");
    EXPECT_EQ(readAll("dummy.ghost"), "a user's file");
}

// Status 1 is a file that starts with the marker, 0 one that doesn't, and 2 one that can't be
// used.
struct StatusCase {
    const char* name;
    std::string contents; // empty with create=false: no file
    bool create;
    mode_t mode;
    int status;
    // Status 2: what FileStatusCause tells the user.
    const char* cause = nullptr;
};

class FileStatus : public Format, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(FileStatus, ReadsTheMarker) {
    const StatusCase c = GetParam();
    if (c.create) {
        writeAll("f", c.contents);
        ::chmod("f", c.mode);
    }
    EXPECT_EQ(q.GetFileStatus("f"), c.status);
    const std::optional<Failure> cause = q.FileStatusCause("f");
    if (c.cause == nullptr) {
        // The message is evaluated only when the check fails, so an empty cause is not
        // dereferenced.
        EXPECT_FALSE(cause) << whyInaccessible(*cause);
    } else {
        ASSERT_TRUE(cause);
        EXPECT_EQ(whyInaccessible(*cause), c.cause);
    }
    EXPECT_TRUE(box.texts.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileStatus,
    ::testing::Values(StatusCase{"missing", "", false, 0644, 2, "there is no such file"},
                      StatusCase{"empty", "", true, 0644, 2, "it is shorter than 6 bytes"},
                      StatusCase{"one_byte", "L", true, 0644, 2, "it is shorter than 6 bytes"},
                      StatusCase{"five_bytes", "LOCKE", true, 0644, 2, "it is shorter than 6 bytes"},
                      StatusCase{"marker_only", "LOCKED", true, 0644, 1},
                      StatusCase{"plain_text_with_marker", "LOCKED doors", true, 0644, 1},
                      StatusCase{"lower_case", "locked", true, 0644, 0},
                      StatusCase{"plain", "hello world", true, 0644, 0},
                      // Read-only even for root: nobody may write it.
                      StatusCase{"read_only", "hello world", true, 0444, 2, "it is read-only"},
                      StatusCase{"read_only_locked", "LOCKED.......", true, 0444, 2, "it is read-only"}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(Format, DirectoryAndEmptyNameAreInaccessible) {
    ASSERT_EQ(::mkdir("sub", 0755), 0);
    EXPECT_EQ(q.GetFileStatus("sub"), 2);
    EXPECT_EQ(q.GetFileStatus(""), 2);
    // value() throws if no cause is given, which fails the test instead of reading an empty
    // optional.
    EXPECT_EQ(whyInaccessible(q.FileStatusCause("sub").value()), "it is a folder");
    EXPECT_EQ(whyInaccessible(q.FileStatusCause("").value()), "no file was chosen");
}

TEST_F(Format, ReadOwnerStopsAtTheFirstSeparator) {
    const std::string rest(2, 'A');
    struct Case {
        std::string field;
        std::string owner;
    };
    // The fields are all 21 characters long: 1 + 20, 5 + 16 and 21. A separator in first place
    // means an empty owner.
    for (const Case& c : {Case{"%" + std::string(20, 'x'), ""}, Case{"Bob%%" + std::string(16, 'y'), "Bob"},
                          // Not written by us: no separator in the field gives all of it.
                          Case{std::string(21, 'z'), std::string(21, 'z')}}) {
        writeAll("f", "LOCKED" + c.field + rest);
        // The old text shows that ReadOwner replaces the string, even when the owner is empty.
        ByteString owner = "stale";
        q.ReadOwner("f", owner);
        EXPECT_EQ(owner, c.owner);
    }
}

TEST_F(Format, ReadOwnerOfAShortFileRaises) {
    // 6 + 20 = 26 bytes, one short of the owner field's end at 27.
    writeAll("f", "LOCKED" + std::string(20, 'x'));
    ByteString owner;
    EXPECT_THROW(q.ReadOwner("f", owner), FileError);
    EXPECT_THROW(q.ReadOwner("missing", owner), FileError);
    writeAll("g", "LOCKED");
    // A file cut off after the marker raises; false would tell the caller that the key is wrong.
    EXPECT_THROW(q.DecodePass("g", "out", key1()), FileError);
    EXPECT_FALSE(fileExists("out"));
}

} // namespace
} // namespace tessel
