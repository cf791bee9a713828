/*
 * Locks and opens files in the strong format through TQuarnel and checks the bytes, the result
 * shown to the user and the files left in the directory. The fixture keeps one TQuarnel and one
 * keyring; a test picks a cipher with useCipher, makes a locked file with lock, often changes its
 * bytes, and opens it with run. The file names are relative, so a listing of the current directory
 * shows everything a run left behind. Some tests go below TQuarnel: to the key word encoding, the
 * size arithmetic, the key strength estimate, and strongLock and strongUnlock with keys made on
 * the spot. The known-answer test replaces libsodium's random source for the whole process while
 * it locks.
 */
#include "KeyStrength.h"
#include "Quarnel.h"
#include "TestSupport.h"
#include "files/FileLayer.h"
#include "secure/Sodium.h"
#include "strong/ChunkCipher.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"
#include "strong/StrongStream.h"
#include "words/Sentences.h"

#include <gtest/gtest.h>

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>

namespace tessel {
namespace {

using namespace test;

// The header stores the chunk size as a power of two, so the shift turns the default exponent into
// bytes.
constexpr std::size_t kChunk = std::size_t{1} << StrongHeader::DefaultChunkLog;
// The chunks start right after the header. Counted from 0, chunk i starts at kBody + i * unit(),
// and the tests below use that sum to aim their damage.
constexpr std::size_t kBody = StrongHeader::Size;

// Both chunk ciphers are written and read on every machine, whichever new files get by default.
struct CipherCase {
    const char* name;
    std::uint8_t id;
    // The distance from one chunk to the next in the locked file: a full chunk's plain bytes and
    // what the cipher adds. It differs between the ciphers, so offsets must come from here and not
    // from kChunk. The last chunk may be shorter.
    std::size_t unit() const { return kChunk + StrongHeader::chunkOverheadOf(id); }
};
const CipherCase kSecretStream{"secret_stream", StrongHeader::CipherSecretStream};
const CipherCase kAesGcm{"aes_gcm", StrongHeader::CipherAesGcm};
const std::vector<CipherCase> kCiphers{kSecretStream, kAesGcm};

// The order of the members matters: q is built from box, so box must be declared before it.
class StrongFormat : public ::testing::Test {
protected:
    ScratchDir dir;
    RecordingInfoBox box;
    TQuarnel q{box};
    std::shared_ptr<StrongKeyring> keyring = cheapKeyring();

    // A new keyring also means a new count of password hashes, so that a test that loops over the
    // ciphers can expect exactly one hash for each of them.
    void useCipher(const CipherCase& cipher) {
        keyring = cheapKeyring(cipher.id);
        q.SetStrongKeyring(keyring);
    }
    // These four key words and the owner "Ann" hold for each test unless it sets others. Strong is
    // on from the start; tests of the fixed format turn it off themselves.
    void SetUp() override {
        setKeyWords(q, "first", "second", "off1", "off2");
        q.SetStrongKeyring(keyring);
        q.SetStrong(true);
        q.SetOwner("Ann");
    }
    // The action is 'c' to lock and 'd' to open. Both names are set anew each time, while every
    // other setting of q stays as the test left it.
    OperationResult run(char action, const std::string& in, const std::string& out) {
        q.SetFile_In(in);
        q.SetFile_Out(out);
        return q.Run(action);
    }
    // Locks plain as "doc.Tessel" and returns the locked bytes.
    std::string lock(const std::string& plain) {
        writeAll("doc", plain);
        const OperationResult result = run('c', "doc", "doc.Tessel");
        // EXPECT and not ASSERT, because GoogleTest's ASSERT macros return without a value and
        // this method returns a string. After a failed lock the test therefore goes on, with
        // whatever readAll finds.
        EXPECT_EQ(result.kind, OperationResult::Kind::Done) << result.detail();
        return readAll("doc.Tessel");
    }
};

// The sizes sit on both sides of the borders where the way of working may change: one chunk, a run
// of 16 chunks, and files of many runs with a short last chunk.
TEST_F(StrongFormat, LocksAndOpensEverySizeAroundTheChunks) {
    for (const CipherCase& cipher : kCiphers) {
        useCipher(cipher);
        // Encode takes no file shorter than the fixed format's marker.
        for (const std::size_t size : {std::size_t{6}, kChunk - 1, kChunk, kChunk + 1, 16 * kChunk, 16 * kChunk + 1,
                                       40 * kChunk + 12345, 150 * kChunk + 7}) {
            SCOPED_TRACE(std::string(cipher.name) + ", size " + std::to_string(size));
            const std::string plain = randomBytes(size, static_cast<std::uint32_t>(size));
            const std::string locked = lock(plain);
            EXPECT_EQ(static_cast<std::uint8_t>(locked[StrongHeader::CipherOffset]), cipher.id);
            // The size follows from the plain size alone. With kChunk + 1 plain bytes there are
            // two chunks, so the file holds the header, kChunk + 1 bytes and twice the overhead.
            EXPECT_EQ(locked.size(), StrongLayout::lockedSize(size, kChunk, StrongHeader::chunkOverheadOf(cipher.id)));
            // Locking takes the place of the plain file: neither the input nor a half-made file
            // may remain. Opening is held to the same rule further down.
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
            EXPECT_EQ(q.GetFileStatus("doc.Tessel"), StatusLocked);
            EXPECT_EQ(q.GetLockedKind("doc.Tessel"), LockedKind::Strong);
            ByteString owner;
            q.ReadOwner("doc.Tessel", owner);
            EXPECT_EQ(owner, "Ann");

            const OperationResult opened = run('d', "doc.Tessel", "doc");
            EXPECT_EQ(opened.kind, OperationResult::Kind::Done) << opened.detail();
            EXPECT_TRUE(opened.strong);
            EXPECT_EQ(opened.integrity, OperationResult::Integrity::Checked);
            EXPECT_EQ(readAll("doc"), plain);
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
            ::unlink("doc");
        }
        // Two files of one run share the password hash; Decode knows either kind by itself.
        EXPECT_EQ(keyring->hashesMade(), 1u);
    }
}

// A large file is read back on a second thread while it is written: a failure at any call, or a
// stop, must still leave the input whole and nothing else.
TEST_F(StrongFormat, ReadingBackBesideTheWritingFailsAndStopsCleanly) {
    const std::string plain = randomBytes(150 * kChunk + 7, 3);
    OperationResult result;
    // The first function sets up and runs one attempt, the second judges it. The plain file is
    // written anew each time, since an attempt that succeeds takes it away.
    failEachCallInTurn(
        "failing call ", 500,
        [&](std::uint64_t n) {
            writeAll("doc", plain);
            FaultInjection::arm(n);
            result = run('c', "doc", "doc.Tessel");
        },
        [&](std::uint64_t, bool fired) {
            // The fault did not fire, so the run made fewer than n calls and nothing disturbed it:
            // it must have succeeded in full.
            if (!fired) {
                EXPECT_EQ(result.kind, OperationResult::Kind::Done);
                expectStrongUnlocksTo("doc.Tessel", plain);
                return;
            }
            // A fault leaves one of two states. Either the input is still there, whole and alone,
            // or it is already gone, and then the locked file must open to the same bytes. At no
            // point may both be lost.
            if (fileExists("doc")) {
                EXPECT_EQ(readAll("doc"), plain);
                EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
            } else {
                expectStrongUnlocksTo("doc.Tessel", plain);
            }
            ::unlink("doc.Tessel");
        });
    // A fatal failure inside a helper or a lambda only returns from that function. Without this
    // line the test would go on to the cancel part after a failed round.
    ASSERT_FALSE(HasFatalFailure());
    ::unlink("doc.Tessel");
    writeAll("doc", plain);
    int asked = 0;
    // Answers no three times and yes from the fourth question on, so the stop comes once the work
    // is under way. The counter is captured by reference and must outlive every run that uses this
    // check.
    q.SetCancelCheck([&asked] { return ++asked > 3; });
    EXPECT_EQ(run('c', "doc", "doc.Tessel").kind, OperationResult::Kind::Cancelled);
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
    EXPECT_EQ(readAll("doc"), plain);
}

// Decode of a large file reads the plain bytes back on a second thread as they are written: a
// failure at any call, or a stop, leaves the locked file as it was, or the whole plain file alone.
TEST_F(StrongFormat, DecodingWithTheReadBackBesideFailsAndStopsCleanly) {
    const std::string plain = randomBytes(150 * kChunk + 7, 5);
    const std::string locked = lock(plain);
    // Fails the first call, then the second, and so on. The loop ends at the first n that is
    // larger than the number of calls a whole run makes, because then nothing fires.
    for (std::uint64_t n = 1;; ++n) {
        SCOPED_TRACE("failing call " + std::to_string(n));
        FaultInjection::arm(n);
        const OperationResult result = run('d', "doc.Tessel", "doc");
        const bool fired = FaultInjection::fired();
        // Disarmed before the checks, so that no fault is left waiting while the test does its own
        // file work.
        FaultInjection::disarm();
        // As long as the locked file exists it must be unchanged and alone. Once it is gone, the
        // plain file must be complete, even when the run reported a failure at a late call.
        if (fileExists("doc.Tessel")) {
            EXPECT_EQ(readAll("doc.Tessel"), locked);
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
        } else {
            EXPECT_EQ(readAll("doc"), plain);
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc"});
        }
        if (!fired) {
            EXPECT_EQ(result.kind, OperationResult::Kind::Done);
            break;
        }
        // A late fault can leave the opened file in place of the locked one. The starting state is
        // then put back, so that the next round again begins with the locked file alone.
        if (!fileExists("doc.Tessel")) {
            ::unlink("doc");
            writeAll("doc.Tessel", locked);
        }
        // A bound for the loop: if the fault kept firing, the test would otherwise never end.
        ASSERT_LT(n, 500u);
    }
    ::unlink("doc");
    writeAll("doc.Tessel", locked);
    int asked = 0;
    q.SetCancelCheck([&asked] { return ++asked > 3; });
    EXPECT_EQ(run('d', "doc.Tessel", "doc").kind, OperationResult::Kind::Cancelled);
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
    EXPECT_EQ(readAll("doc.Tessel"), locked);
}

// SetStrong decides only what locking writes. Opening goes by the file itself, so a fixed file,
// known by its first six bytes "LOCKED", opens with strong switched on.
TEST_F(StrongFormat, DecodeOpensTheFixedKindWhateverTheChoice) {
    q.SetStrong(false);
    const std::string locked = lock("a plain letter");
    EXPECT_EQ(locked.substr(0, 6), "LOCKED");
    EXPECT_EQ(q.GetLockedKind("doc.Tessel"), LockedKind::Fixed);
    q.SetStrong(true);
    EXPECT_EQ(run('d', "doc.Tessel", "doc").kind, OperationResult::Kind::Done);
    EXPECT_EQ(readAll("doc"), "a plain letter");
}

// Anyone who holds one fixed file of the user's can make another that opens with the same key
// words: where only strong files are to be opened, a fixed one is refused before anything is
// copied or written, and a strong one still opens.
TEST_F(StrongFormat, OnlyStrongFilesOpenWhereOnlyTheyAreWanted) {
    q.SetStrong(false);
    const std::string fixed = lock("a plain letter");
    q.SetStrongOnly(true);
    // A backup is asked for so that the refusal can be seen to come first: backupMade stays false,
    // and the listing below shows no copies directory.
    q.SetBackup(true);
    q.SetBackupDir("copies/");
    q.SetBackupFileName("doc.Tessel");
    q.SetFile_In("doc.Tessel");
    q.SetFile_Out("doc");
    // The precheck and the real run must give the same answer. A braced list is evaluated from
    // left to right, so Precheck comes before Run, and both are over before the first check here.
    for (const OperationResult& result : {q.Precheck('d'), q.Run('d')}) {
        EXPECT_EQ(result.kind, OperationResult::Kind::Refused);
        EXPECT_EQ(result.message, TQuarnel::MsgNotStrong);
        EXPECT_NE(result.detail().find("\"doc.Tessel\" failed: the fixed format is not authenticated"),
                  std::string::npos)
            << result.detail();
        EXPECT_FALSE(result.backupMade);
    }
    EXPECT_EQ(readAll("doc.Tessel"), fixed);
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});

    ::unlink("doc.Tessel");
    // The strong-only setting stays on from here to the end of the test. Only the backup is
    // switched off, so that opening leaves the plain file alone.
    q.SetBackup(false);
    q.SetStrong(true);
    const std::string plain = randomBytes(5000, 8);
    lock(plain);
    const OperationResult opened = run('d', "doc.Tessel", "doc");
    EXPECT_EQ(opened.kind, OperationResult::Kind::Done) << opened.detail();
    EXPECT_EQ(readAll("doc"), plain);
    // Encode is not held back by it.
    ::unlink("doc");
    q.SetStrong(false);
    // This locks in the fixed format with strong-only still on. The check is inside lock, which
    // expects the run to be Done.
    lock(plain);
}

TEST_F(StrongFormat, WrongKeyWordsChangeNothing) {
    const std::string locked = lock(randomBytes(3000, 1));
    // Each word counts, and where one ends: "ab" + "c" is not "a" + "bc".
    const std::vector<std::array<const char*, 4>> wrong{{"first", "second", "off1", "off3"},
                                                        {"firs", "tsecond", "off1", "off2"},
                                                        {"second", "first", "off1", "off2"},
                                                        {"first", "second", "off2", "off1"}};
    // In order, the rows have a wrong last word, the same letters divided at another place ("firs"
    // + "tsecond"), the first two words exchanged, and the last two exchanged. The file itself is
    // never touched, so each row starts from the same bytes.
    for (const auto& words : wrong) {
        setKeyWords(q, words[0], words[1], words[2], words[3]);
        const OperationResult result = run('d', "doc.Tessel", "doc");
        EXPECT_EQ(result.kind, OperationResult::Kind::Refused);
        // Wrong words have a message of their own, distinct from the one for damage, so the user
        // is not told that a good file is broken.
        EXPECT_EQ(result.message, TQuarnel::MsgPasswordIncorrect);
        EXPECT_EQ(readAll("doc.Tessel"), locked);
        EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
    }
}

TEST(StrongWords, AreFedWithTheirLengths) {
    const auto a = encodeWords({"ab", "c", "d", "e"});
    const auto b = encodeWords({"a", "bc", "d", "e"});
    EXPECT_FALSE(a.sameAs(b.span()));
    // Each word is preceded by one byte with its length. Without these bytes both sets above would
    // be fed as "abcde" and give the same key; with them the first begins 2, 'a', 'b' and the
    // second 1, 'a', 2.
    const std::vector<std::uint8_t> expected{2, 'a', 'b', 1, 'c', 1, 'd', 1, 'e'};
    EXPECT_TRUE(a.sameAs(expected));
}

TEST_F(StrongFormat, FilesOfOneRunOpenWithOnePasswordHash) {
    for (const char* name : {"a", "b", "c"}) {
        writeAll(name, std::string(10, *name));
        ASSERT_EQ(run('c', name, std::string(name) + ".Tessel").kind, OperationResult::Kind::Done);
    }
    EXPECT_EQ(keyring->hashesMade(), 1u);
    // The password hash depends on the salt, so one hash can serve several files only if they
    // carry the same salt.
    EXPECT_EQ(readAll("a.Tessel").substr(StrongHeader::SaltOffset, StrongHeader::SaltSize),
              readAll("c.Tessel").substr(StrongHeader::SaltOffset, StrongHeader::SaltSize));

    // A new keyring knows nothing of the hash made while locking. It has to make one for the first
    // file and must recognise the shared salt in the other two.
    auto opener = cheapKeyring();
    q.SetStrongKeyring(opener);
    for (const char* name : {"a", "b", "c"}) {
        ASSERT_EQ(run('d', std::string(name) + ".Tessel", name).kind, OperationResult::Kind::Done);
        EXPECT_EQ(readAll(name), std::string(10, *name));
    }
    EXPECT_EQ(opener->hashesMade(), 1u);
}

TEST_F(StrongFormat, AChunkAfterTheLastIsRefused) {
    for (const CipherCase& cipher : kCiphers) {
        SCOPED_TRACE(cipher.name);
        useCipher(cipher);
        // Exactly two chunks, so the last one is full. Adding a copy of the first then gives three
        // whole units, a size that is valid in itself, and only the end mark in chunk 2 shows that
        // something was added.
        std::string bytes = lock(randomBytes(2 * kChunk, 4));
        bytes += bytes.substr(kBody, cipher.unit());
        writeAll("doc.Tessel", bytes);
        const OperationResult result = run('d', "doc.Tessel", "doc");
        EXPECT_EQ(result.message, TQuarnel::MsgDamaged);
        EXPECT_NE(result.detail().find("something follows its end: chunk 2 of 3"), std::string::npos)
            << result.detail();
        EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
        ::unlink("doc.Tessel");
    }
}

TEST(KeyStrength, TellsGuessableWordsFromHardOnes) {
    struct Case {
        StrongWords words;
        bool weak;
    };
    // The weak rows repeat words, use common words and simple sequences, or use the name that is
    // also passed beside the words. The last row has four different words of mixed characters.
    const std::vector<Case> cases{{{"Vell", "Vell", "Quarnel", "Quarnel"}, true},
                                  {{"pass", "word", "1234", "abcd"}, true},
                                  {{"Ann", "Ann", "1980", "1980"}, true},
                                  {{"q7#Lx2", "Zr9!vw", "m3K&p0", "Ty8@nb"}, false}};
    for (const Case& c : cases) {
        const KeyStrength strength = estimateKeyStrength(c.words, "Ann");
        EXPECT_EQ(strength.weak(), c.weak) << c.words.firstPart.view() << " " << strength.bits;
    }
}

// Random bytes from a fixed seed, so that a file locked through this seam is the same every time.
class FixedRandom {
public:
    FixedRandom() {
        // The library takes random bytes of its own when it starts: not from this source.
        sodium::ensureReady();
        // The counter is static and outlives the object, so it must go back to zero here.
        // Otherwise a second lock in the same process would get other bytes than the first.
        s_calls = 0;
        // libsodium has one random source for the whole process. While this object lives,
        // everything that asks libsodium for random bytes gets predictable ones, so its scope must
        // be kept as small as possible.
        randombytes_set_implementation(&s_implementation);
    }
    // Real random bytes must be back before any other code makes keys or salts, even when a test
    // leaves early; that is why this is done in a destructor.
    ~FixedRandom() { randombytes_set_implementation(&randombytes_sysrandom_implementation); }
    // The destructor of a copy would bring back the system's source while the first object is
    // still in use.
    FixedRandom(const FixedRandom&) = delete;
    FixedRandom& operator=(const FixedRandom&) = delete;

private:
    static void fill(void* buffer, std::size_t size) {
        std::array<unsigned char, randombytes_SEEDBYTES> seed{};
        // Each call gets another seed, so that two values drawn one after the other differ. The
        // bytes depend on the order of the calls: if locking drew its random values in another
        // order, the known files would no longer match. Only one byte counts, so the sequence
        // repeats after 256 calls.
        seed[0] = static_cast<unsigned char>(s_calls++);
        randombytes_buf_deterministic(buffer, size, seed.data());
    }
    static const char* name() { return "fixed"; }
    // Goes through fill, so a single number also uses up one step of the sequence.
    static std::uint32_t random() {
        std::uint32_t value = 0;
        fill(&value, sizeof value);
        return value;
    }
    static inline unsigned s_calls = 0;
    // libsodium keeps the pointer and passes no object to these functions, hence static members
    // throughout. The null entries are its optional ones, for stirring, for bounded numbers and
    // for closing; for bounded numbers it falls back on random().
    static inline randombytes_implementation s_implementation{&name, &random, nullptr, nullptr, &fill, nullptr};
};

// Known answers, one a cipher: made through the fixed random source and kept in the repository,
// where the independent reader opens them too (docs/format.md, section 10.6).
TEST_F(StrongFormat, KnownAnswerFilesAreMadeAgainByteForByte) {
    for (const auto& [cipher, file] :
         {std::pair{kSecretStream, "known.locked"}, std::pair{kAesGcm, "known-aes.locked"}}) {
        SCOPED_TRACE(file);
        // The new keyring is needed here: a salt kept from an earlier file would not come from the
        // fixed source, and the bytes would differ from run to run.
        useCipher(cipher);
        const std::string known = std::string(TESSEL_VECTORS_DIR) + "/../strong/" + file;
        std::string locked;
        {
            // Every random byte that ends up in the file must be drawn inside this block. Opening
            // needs none of them fixed, so it happens after the block.
            const FixedRandom fixed;
            lock(vectorPlain(100000));
            locked = readAll("doc.Tessel");
        }
        // With this variable set, the file just made replaces the kept one, and the comparison
        // below then compares it with itself. It is for a deliberate change of the format only;
        // the independent reader must then be tried on the new file.
        if (std::getenv("TESSEL_WRITE_STRONG_VECTOR") != nullptr) {
            writeAll(known, locked);
        }
        EXPECT_EQ(locked, readAll(known));
        EXPECT_EQ(run('d', "doc.Tessel", "doc").kind, OperationResult::Kind::Done);
        EXPECT_EQ(readAll("doc"), vectorPlain(100000));
        ::unlink("doc");
    }
}

void flipBit(std::string& bytes, std::size_t at) {
    // An exclusive or changes the byte whatever its value was, which writing a fixed value would
    // not guarantee.
    bytes[at] = static_cast<char>(bytes[at] ^ 0x10);
}

// A large file's runs are opened on threads of their own; damage anywhere in it is still told as
// the first damaged chunk in the file's order, with the file kept and nothing written.
TEST_F(StrongFormat, DamageInALargeFileIsToldAtItsFirstChunk) {
    struct Case {
        const char* name;
        std::function<void(std::string&, std::size_t unit)> change;
        // Part of the text the result must contain. Chunks are counted from 1 in it, while the
        // offsets in change count from 0: damage at 45 * u is told as chunk 46.
        const char* detail;
    };
    // A run is 16 chunks, opened as two halves of 8 where the cipher allows it.
    const std::vector<Case> cases{
        {"a chunk in a run's second half", [](std::string& b, std::size_t u) { flipBit(b, kBody + 45 * u + 5); },
         "chunk 46 of 150 is damaged"},
        {"both halves of a run",
         [](std::string& b, std::size_t u) {
             // Counted from 0, the third run holds chunks 32 to 47, with halves 32 to 39 and 40 to
             // 47. Chunk 44 is in the second half and 37 in the first, so whichever thread
             // finishes first, chunk 38 must be named.
             flipBit(b, kBody + 44 * u + 5);
             flipBit(b, kBody + 37 * u + 5);
         },
         "chunk 38 of 150 is damaged"},
        {"two runs",
         [](std::string& b, std::size_t u) {
             // Chunk 119 is in the run 112 to 127 and chunk 19 in the run 16 to 31. The later run
             // may find its damage first, but the earlier one must be told.
             flipBit(b, kBody + 119 * u + 5);
             flipBit(b, kBody + 19 * u + 5);
         },
         "chunk 20 of 150 is damaged"},
        {"swapped chunks",
         [](std::string& b, std::size_t u) {
             // Both chunks are whole and only their places are wrong. They are refused because a
             // chunk opens only under its own number, and the first one out of place is the 101st.
             const std::string first = b.substr(kBody + 100 * u, u);
             b.replace(kBody + 100 * u, u, b.substr(kBody + 101 * u, u));
             b.replace(kBody + 101 * u, u, first);
         },
         "chunk 101 of 150 is damaged"},
        {"cut at a chunk's end", [](std::string& b, std::size_t u) { b.resize(kBody + 130 * u); },
         "cut short: chunk 130 of 130"},
        {"a chunk appended", [](std::string& b, std::size_t u) { b += b.substr(kBody + 3 * u, u); },
         "chunk 150 of 151 is marked as the last"},
    };
    for (const CipherCase& cipher : kCiphers) {
        useCipher(cipher);
        // A whole number of chunks, so that the cut and the appended chunk leave sizes that are
        // valid in themselves. After the cut, chunk 130 is last without being marked so; after the
        // addition, chunk 150 is marked as last but is not.
        const std::string locked = lock(randomBytes(150 * kChunk, 21));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(cipher.name) + ", " + c.name);
            // Each case works on its own copy, so that damage from one does not carry over to the
            // next.
            std::string bytes = locked;
            c.change(bytes, cipher.unit());
            writeAll("doc.Tessel", bytes);
            const OperationResult result = run('d', "doc.Tessel", "doc");
            EXPECT_EQ(result.kind, OperationResult::Kind::Refused);
            EXPECT_EQ(result.message, TQuarnel::MsgDamaged);
            EXPECT_NE(result.detail().find(c.detail), std::string::npos) << result.detail();
            EXPECT_EQ(readAll("doc.Tessel"), bytes);
            EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
        }
        ::unlink("doc.Tessel");
    }
}

// Chunks of a mebibyte and more make runs of one chunk: a large file's runs then have no halves
// to seal or open at once, and each chunk must still be sealed once, under its own number.
TEST_F(StrongFormat, ALargeFileInLargeChunksSealsEachChunkOnce) {
    // Nine mebibytes and a little more: chunks of 2^20 bytes give ten of them, the last with 12345
    // bytes, so a short last chunk is covered too.
    constexpr std::uint64_t kPlain = (9ull << 20) + 12345;
    const std::string plain = randomBytes(kPlain, 33);
    writeAll("doc", plain);
    for (const CipherCase& cipher : kCiphers) {
        for (const std::uint8_t chunkLog : {std::uint8_t{20}, StrongLimits::MaxChunkLog}) {
            SCOPED_TRACE(std::string(cipher.name) + ", chunks of 2^" + std::to_string(chunkLog));
            // The keys are made here directly, without a keyring or key words, so that the chunk
            // size can be chosen freely and no password hash is needed.
            sodium::Secret master(StrongFileKeys::KeySize);
            randombytes_buf(master.data(), master.size());
            StrongHeader::Salt salt{};
            StrongHeader::FileValue fileValue{};
            randombytes_buf(fileValue.data(), fileValue.size());
            StrongHeader header = StrongHeader::compose({}, cipher.id, salt, fileValue, "Ann");
            // Must be set before the header is used. Locking and opening take the chunk size from
            // it, and its bytes are authenticated with the first chunk, so a later change would
            // make that chunk fail.
            header.bytes()[StrongHeader::ChunkLogOffset] = chunkLog;
            const StrongFileKeys keys(master, fileValue);
            {
                File source = File::openForReading("doc");
                File target = File::createNew("doc.Tessel");
                EXPECT_EQ(strongLock(source, kPlain, target, header, keys, [](std::uint64_t) {}), kPlain);
            }
            const std::string locked = readAll("doc.Tessel");
            ASSERT_EQ(locked.size(), StrongLayout::lockedSize(kPlain, header));
            // One thread's way, chunk by chunk, with nothing in the file's bytes but what it sealed.
            const std::unique_ptr<ChunkOpener> opener = ChunkOpener::start(header, keys.streamKey());
            ASSERT_TRUE(opener);
            const std::size_t unit = header.chunkSize() + header.chunkOverhead();
            // Rounded up, so that the short rest gets a chunk of its own: 9449529 bytes in chunks
            // of 1048576 make 10.
            const std::uint64_t chunks = (kPlain + header.chunkSize() - 1) / header.chunkSize();
            std::string opened;
            for (std::uint64_t chunk = 0; chunk < chunks; ++chunk) {
                const std::size_t at = kBody + chunk * unit;
                // Full units except at the end, where only the rest of the file is left. The size
                // check above makes sure that this rest is longer than the overhead, so the
                // subtraction below cannot wrap around.
                const std::size_t size = std::min<std::size_t>(unit, locked.size() - at);
                std::vector<std::uint8_t> out(size - header.chunkOverhead());
                const auto* sealed = reinterpret_cast<const std::uint8_t*>(locked.data() + at);
                // The header goes in as associated data with the first chunk only; the other
                // chunks get none.
                const std::span<const std::uint8_t> ad =
                    chunk == 0 ? std::span<const std::uint8_t>(header.bytes()) : std::span<const std::uint8_t>();
                // The chunks must be opened in order, since the secret stream carries its state
                // from one to the next. The last argument says whether this one should be the end,
                // and a mark that does not agree is not AsExpected.
                ASSERT_EQ(opener->open(out.data(), sealed, size, ad, chunk + 1 == chunks),
                          ChunkOpener::Opened::AsExpected)
                    << "chunk " << chunk + 1;
                opened.append(out.begin(), out.end());
            }
            EXPECT_EQ(opened, plain);
            // And the large file's own way back.
            File source = File::openForReading("doc.Tessel");
            File into = File::createNew("doc.out");
            const StrongRead read =
                strongUnlock(source, locked.size(), header, keys, StrongSinks{&into}, [](std::uint64_t) {});
            EXPECT_EQ(read.verdict, StrongRead::Verdict::Whole)
                << describe(read.failure(Step::Check, "doc.Tessel", chunks));
            // The target is still open at this point, so strongUnlock must have written everything
            // out before it returned.
            EXPECT_EQ(readAll("doc.out"), plain);
        }
    }
}

// A last chunk holds 1 to C plain bytes; only an empty file's one chunk is empty, so that one
// plain file has one locked form.
TEST(StrongLayout, AnEmptyChunkEndsOnlyAnEmptyFile) {
    constexpr std::size_t kOverhead = 17;
    const auto empty = StrongLayout::of(StrongHeader::Size + kOverhead, kChunk, kOverhead);
    // ASSERT, because the lines below look into the result.
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->chunks, 1u);
    EXPECT_EQ(empty->plainSize, 0u);
    const std::uint64_t twoFull = StrongHeader::Size + 2 * (kChunk + kOverhead);
    EXPECT_EQ(StrongLayout::of(twoFull, kChunk, kOverhead)->chunks, 2u);
    // One more overhead without a plain byte would be an empty third chunk. That is no valid
    // layout, so nothing is returned; with one byte more, the next line gets a third chunk holding
    // that byte.
    EXPECT_FALSE(StrongLayout::of(twoFull + kOverhead, kChunk, kOverhead));
    EXPECT_EQ(StrongLayout::of(twoFull + kOverhead + 1, kChunk, kOverhead)->plainSize, 2 * kChunk + 1);
}

// Every change to a strongly locked file is refused with the file kept and nothing written.
struct Tampering {
    // Becomes part of the test's name, so it must be unique and made of letters, digits and
    // underscores.
    const char* name;
    std::function<void(std::string&, std::size_t unit)> change;
    const char* message;
    // Looked for anywhere in the result's detail. An empty text is always found, so such a row
    // checks the message only.
    const char* detail;
};

// Changes a header field and makes the header's checksum fit again, as a forger would.
std::function<void(std::string&, std::size_t)> forged(std::size_t at, std::uint8_t value) {
    // Captured by value, because the function runs long after forged has returned. With the
    // checksum made to fit, the refusal has to come from a later check: a forged cost is too
    // costly, and a forged owner shows up only when the key is tried, as wrong key words.
    return [at, value](std::string& bytes, std::size_t /*unit*/) {
        bytes[at] = static_cast<char>(value);
        StrongHeader::Bytes header{};
        std::copy_n(bytes.begin(), header.size(), header.begin());
        StrongHeader sealed(header);
        sealed.seal();
        std::copy(sealed.bytes().begin(), sealed.bytes().end(), bytes.begin());
    };
}

class StrongTampering : public StrongFormat, public ::testing::WithParamInterface<std::tuple<CipherCase, Tampering>> {};

TEST_P(StrongTampering, IsRefusedAndTheFileKept) {
    const auto& [cipher, tampering] = GetParam();
    useCipher(cipher);
    // Three full chunks and one of 100 bytes, which is where "of 4" in the expected details comes
    // from.
    lock(randomBytes(3 * kChunk + 100, 9));
    std::string bytes = readAll("doc.Tessel");
    tampering.change(bytes, cipher.unit());
    writeAll("doc.Tessel", bytes);
    // Locking has already made a hash, so the count is compared with this value and not with zero.
    const std::size_t hashes = keyring->hashesMade();

    const OperationResult result = run('d', "doc.Tessel", "doc");
    EXPECT_EQ(result.kind, OperationResult::Kind::Refused);
    EXPECT_EQ(result.message, tampering.message);
    EXPECT_NE(result.detail().find(tampering.detail), std::string::npos) << result.detail();
    EXPECT_EQ(readAll("doc.Tessel"), bytes);
    EXPECT_EQ(listDir("."), std::vector<std::string>{"doc.Tessel"});
    // A forged cost must be turned down before any time or memory is spent on it. Wrong key words
    // and damaged chunks can only be noticed with a key in hand, so those rows are left out. The
    // texts are compared as strings, not as pointers.
    if (std::string(tampering.message) != TQuarnel::MsgPasswordIncorrect &&
        std::string(tampering.detail).find("chunk") == std::string::npos) {
        // Judged from the header and the size alone: no key was made for it.
        EXPECT_EQ(keyring->hashesMade(), hashes);
    }
}

const char* const kDamaged = TQuarnel::MsgDamaged;

// Runs each change with each cipher, so an expected detail must hold for both. Offsets into the
// chunks are built from u: kBody + 2 * u - 1, for example, is the last byte of chunk 2.
INSTANTIATE_TEST_SUITE_P(
    StrongFormat, StrongTampering,
    ::testing::
        Combine(
            ::testing::ValuesIn(kCiphers), ::testing::Values(Tampering{"marker",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           // Without its marker the file is not taken for a
                                                                           // locked one at all, so this is not told as damage.
                                                                           flipBit(b, 1);
                                                                       },
                                                                       TQuarnel::MsgFileNotLocked, ""},
                                                             Tampering{"cost",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           // The checksum is left as it was, so the changed
                                                                           // cost is reported as a damaged header and not
                                                                           // weighed as a cost.
                                                                           flipBit(b, StrongHeader::PassesOffset);
                                                                       },
                                                                       kDamaged, "header"},
                                                             Tampering{"salt",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           flipBit(b, StrongHeader::SaltOffset + 3);
                                                                       },
                                                                       kDamaged, "header"},
                                                             Tampering{"owner",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           flipBit(b, StrongHeader::OwnerOffset);
                                                                       },
                                                                       kDamaged, "header"},
                                                             Tampering{"key_check",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           // The checksum covers the key check as well. A
                                                                           // flipped bit here is therefore told as damage and
                                                                           // does not look like wrong key words.
                                                                           flipBit(b, StrongHeader::KeyCheckOffset);
                                                                       },
                                                                       kDamaged, "header"},
                                                             Tampering{
                                                                 "forged_owner", forged(StrongHeader::OwnerOffset, 'X'),
                                                                 TQuarnel::MsgPasswordIncorrect, ""},
                                                             Tampering{"hostile_memory",
                                                                       forged(StrongHeader::MemoryOffset + 3, 0x40),
                                                                       TQuarnel::MsgTooCostly, "MiB"},
                                                             Tampering{"hostile_passes",
                                                                       forged(StrongHeader::PassesOffset + 2, 0x01),
                                                                       TQuarnel::MsgTooCostly, "passes"},
                                                             Tampering{"huge_chunks",
                                                                       forged(StrongHeader::ChunkLogOffset, 40), TQuarnel::MsgTooCostly,
                                                                       "chunks"},
                                                             Tampering{
                                                                 "unknown_version",
                                                                 forged(StrongHeader::VersionOffset, 2),
                                                                 TQuarnel::MsgUnknownKind, "version"},
                                                             // A later version's checksum may be elsewhere.
                                                             Tampering{"unknown_version_unsealed",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           // The checksum no longer fits, yet the answer must
                                                                           // not be "damaged": the version has to be judged
                                                                           // before the checksum.
                                                                           b[StrongHeader::VersionOffset] = 2;
                                                                       },
                                                                       TQuarnel::MsgUnknownKind, "version 2"},
                                                             Tampering{"owner_padding",
                                                                       forged(StrongHeader::OwnerOffset + 19, 1),
                                                                       TQuarnel::MsgUnknownKind, "zero bytes"},
                                                             Tampering{"no_passes",
                                                                       forged(StrongHeader::PassesOffset, 0),
                                                                       TQuarnel::MsgUnknownKind, "cost"},
                                                             Tampering{"chunk",
                                                                       [](std::string& b,
                                                                          std::size_t u) { flipBit(b, kBody + u + 7); },
                                                                       kDamaged, "chunk 2 of 4"},
                                                             Tampering{
                                                                 "tag",
                                                                 [](std::string& b,
                                                                    std::size_t u) { flipBit(b, kBody + 2 * u - 1); },
                                                                 kDamaged, "chunk 2 of 4"},
                                                             Tampering{"swapped_chunks",
                                                                       [](std::string& b, std::size_t u) {
                                                                           // Both are full chunks, so the file's size and
                                                                           // layout stay the same, and the fault shows at the
                                                                           // first one opened.
                                                                           const std::string first = b.substr(kBody, u);
                                                                           b.replace(kBody, u, b.substr(kBody + u, u));
                                                                           b.replace(kBody + u, u, first);
                                                                       },
                                                                       kDamaged, "chunk 1 of 4"},
                                                             Tampering{"cut_after_chunk_1",
                                                                       [](std::string& b, std::size_t u) {
                                                                           // What is left is a file of one full chunk, a valid
                                                                           // size. It is refused because that chunk is not
                                                                           // marked as the last.
                                                                           b.resize(kBody + u);
                                                                       },
                                                                       kDamaged, "cut short"},
                                                             Tampering{"cut_after_chunk_3",
                                                                       [](std::string& b, std::size_t u) {
                                                                           // Takes away exactly the short last chunk, so again
                                                                           // only the missing end mark tells.
                                                                           b.resize(kBody + 3 * u);
                                                                       },
                                                                       kDamaged, "cut short"},
                                                             Tampering{"cut_inside_a_chunk",
                                                                       [](std::string& b, std::size_t u) {
                                                                           // Nine bytes are left of chunk 2, too few to be a
                                                                           // chunk, so the size alone gives it away.
                                                                           b.resize(kBody + u + 9);
                                                                       },
                                                                       kDamaged, "ends inside a chunk"},
                                                             Tampering{"cut_inside_the_header",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           b.resize(100);
                                                                       },
                                                                       kDamaged, "header"},
                                                             Tampering{"bytes_appended",
                                                                       [](std::string& b, std::size_t /*unit*/) {
                                                                           // The last chunk has room, so the file still counts
                                                                           // four chunks. The fourth now takes in the 40
                                                                           // foreign bytes and fails to open.
                                                                           b += std::string(40, 'x');
                                                                       },
                                                                       kDamaged, "chunk 4 of 4"},
                                                             Tampering{"a_chunk_appended",
                                                                       [](std::string& b, std::size_t u) {
                                                                           // Unlike after a full last chunk, the borders shift
                                                                           // here: the fourth unit is read as the real last
                                                                           // chunk followed by the start of the copy. It fails
                                                                           // as a damaged chunk before any end mark can be
                                                                           // seen.
                                                                           b += b.substr(kBody + u, u);
                                                                       },
                                                                       kDamaged, "chunk 4 of 5"})),
    [](const auto& row) { return std::string(std::get<0>(row.param).name) + "_" + std::get<1>(row.param).name; });

} // namespace
} // namespace tessel
