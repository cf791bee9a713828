// Decodes valid strong files made with known key words, changed by the fuzzer's bytes: the deep
// paths (the key check passed, every chunk opened in turn, on one thread or three) are reached on
// every input. The oracle: Decode succeeds exactly when the file is unchanged, then gives back
// the bytes that were locked; otherwise it keeps the file and writes nothing.
//
// Input: byte 0 picks the file (cipher, chunk size, plain size); byte 1 the kind of change; the
// rest describes it: for XOR, groups of 4 bytes (a 24-bit offset, a mask); for a cut, a 24-bit
// length; for an append, the bytes appended.
#include "FuzzScratch.h"
#include "Quarnel.h"
#include "files/FileLayer.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"
#include "strong/StrongStream.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace tessel;
using fuzz::inScratch;

class SilentBox : public InfoBox {
public:
    void Show(const std::string&) override {}
};

const StrongWords& knownWords() {
    static const StrongWords words{"first", "second", "off2", "off1"};
    return words;
}

// One password hash for the whole run: every file shares the run's salt, as Encode writes them.
const std::shared_ptr<StrongKeyring>& keyring() {
    static const auto ring =
        std::make_shared<StrongKeyring>(StrongCost{StrongLimits::MinPasses, StrongLimits::MinMemoryKiB});
    return ring;
}

struct Valid {
    std::string plain;
    std::string locked;
};

std::string patterned(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 7 + 3) ^ (i >> 8));
    }
    return bytes;
}

void writeFile(const std::string& path, const std::string& bytes) {
    removeIfExists(path);
    File file = File::createNew(path);
    file.writeAll(bytes.data(), bytes.size());
    file.close();
}

std::string readFile(const std::string& path) {
    File file = File::openForReading(path);
    std::string bytes(file.size(), '\0');
    file.readExact(bytes.data(), bytes.size());
    return bytes;
}

Valid make(std::uint8_t cipher, std::uint8_t chunkLog, std::size_t plainSize) {
    const auto encoding = keyring()->forEncoding(knownWords());
    if (!encoding) {
        std::abort();
    }
    StrongHeader::FileValue value{};
    sodium::random(value);
    StrongHeader header = StrongHeader::compose(encoding->cost, cipher, encoding->salt, value, "fuzz");
    header.bytes()[StrongHeader::ChunkLogOffset] = chunkLog;
    const StrongFileKeys keys(*encoding->master, value);
    Valid valid{patterned(plainSize), {}};
    writeFile(inScratch("plain"), valid.plain);
    {
        File in = File::openForReading(inScratch("plain"));
        removeIfExists(inScratch("made"));
        File out = File::createNew(inScratch("made"));
        strongLock(in, plainSize, out, header, keys, [](std::uint64_t) {});
        out.close();
    }
    valid.locked = readFile(inScratch("made"));
    return valid;
}

// Both ciphers; chunks of 1 KiB, 64 KiB and 1 MiB; sizes around the chunks; and files large
// enough for the three threads, in chunks of 64 KiB and of 1 MiB (runs of one chunk).
const std::vector<Valid>& validFiles() {
    static const std::vector<Valid> files = [] {
        std::vector<Valid> made;
        for (const std::uint8_t cipher : {StrongHeader::CipherSecretStream, StrongHeader::CipherAesGcm}) {
            for (const std::uint8_t chunkLog : {std::uint8_t{10}, std::uint8_t{16}, std::uint8_t{20}}) {
                const std::size_t chunk = std::size_t{1} << chunkLog;
                for (const std::size_t size : {std::size_t{0}, std::size_t{1}, chunk, chunk + 1, 3 * chunk + 5}) {
                    if (size <= (std::size_t{4} << 20)) {
                        made.push_back(make(cipher, chunkLog, size));
                    }
                }
            }
            for (const std::uint8_t chunkLog : {std::uint8_t{16}, std::uint8_t{20}}) {
                made.push_back(make(cipher, chunkLog, (std::size_t{9} << 20) + 77));
            }
        }
        return made;
    }();
    return files;
}

std::size_t offsetAt(const std::uint8_t* bytes) {
    return std::size_t{bytes[0]} << 16 | std::size_t{bytes[1]} << 8 | bytes[2];
}

// The file changed as the input says.
std::string changed(const std::string& locked, const std::uint8_t* data, std::size_t size) {
    std::string bytes = locked;
    if (size < 2) {
        return bytes;
    }
    const std::uint8_t* rest = data + 2;
    const std::size_t restSize = size - 2;
    switch (data[1] % 3) {
    case 0:
        for (std::size_t i = 0; i + 4 <= restSize; i += 4) {
            const std::size_t at = offsetAt(rest + i) % bytes.size();
            bytes[at] = static_cast<char>(bytes[at] ^ rest[i + 3]);
        }
        break;
    case 1:
        if (restSize >= 3) {
            bytes.resize(std::min(bytes.size(), offsetAt(rest)));
        }
        break;
    default:
        bytes.append(reinterpret_cast<const char*>(rest), restSize);
        break;
    }
    return bytes;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::vector<Valid>& files = validFiles();
    const Valid& valid = files[data[0] % files.size()];
    const std::string locked = changed(valid.locked, data, size);
    const std::string in = inScratch("in.Tessel");
    const std::string out = inScratch("out");
    writeFile(in, locked);
    removeIfExists(out);

    SilentBox box;
    TQuarnel quarnel(box);
    quarnel.SetStrongKeyring(keyring());
    quarnel.SetOffSet1(knownWords().offSetNumber);
    quarnel.SetOffSet2(knownWords().sOffSetNumber);
    quarnel.SetPassword1(knownWords().firstPart);
    quarnel.SetPassword2(knownWords().secondPart);
    quarnel.SetFile_In(in);
    quarnel.SetFile_Out(out);
    const bool same = locked == valid.locked;
    if (quarnel.Run('d').ok()) {
        if (!same || readFile(out) != valid.plain || exists(in)) {
            std::abort();
        }
        return 0;
    }
    if (same || exists(out) || readFile(in) != locked) {
        std::abort();
    }
    return 0;
}
