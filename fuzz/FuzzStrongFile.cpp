// Feeds arbitrary files to the strong format's readers, and locks arbitrary bytes to change the
// sealed file in one place: whatever the change, the reader must say so, and whatever it opens
// must be the bytes that were locked.
#include "FuzzScratch.h"
#include "Quarnel.h"
#include "files/FileLayer.h"
#include "strong/StrongHeader.h"
#include "strong/StrongKeys.h"
#include "strong/StrongStream.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace tessel;

class SilentBox : public InfoBox {
public:
    void Show(const std::string&) override {}
};

using fuzz::inScratch;

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    removeIfExists(path);
    File file = File::createNew(path);
    file.writeAll(data, size);
    file.close();
}

// The readers of a file as found: status, kind, owner, and a whole Decode, which must refuse
// anything it can't prove.
void readAsFound(const std::uint8_t* data, std::size_t size) {
    writeFile(inScratch("found"), data, size);
    SilentBox box;
    TQuarnel quarnel(box);
    // Kept across inputs: a file whose header is valid by chance costs one password hash a salt.
    static const auto keyring =
        std::make_shared<StrongKeyring>(StrongCost{StrongLimits::MinPasses, StrongLimits::MinMemoryKiB});
    quarnel.SetStrongKeyring(keyring);
    quarnel.GetFileStatus(inScratch("found"));
    try {
        ByteString owner;
        quarnel.ReadOwner(inScratch("found"), owner);
        if (owner.size() > TQuarnel::OwnerFieldSize) {
            std::abort();
        }
    } catch (const FileError&) {
    }
    // A fixed-format file may well open with the built-in key words; that reader has its own target.
    if (quarnel.GetLockedKind(inScratch("found")) != LockedKind::Strong) {
        return;
    }
    if (size >= StrongHeader::Size) {
        StrongHeader::Bytes bytes{};
        std::copy_n(data, bytes.size(), bytes.begin());
        const StrongHeader header(bytes);
        if (header.problem() == StrongHeader::Problem::None &&
            (header.cost().passes > StrongLimits::MinPasses || header.cost().memoryKiB > StrongLimits::MinMemoryKiB)) {
            // Valid by chance, and costly: not worth the fuzzer's time.
            return;
        }
    }
    quarnel.SetFile_In(inScratch("found"));
    quarnel.SetFile_Out(inScratch("opened"));
    if (quarnel.Run('d').ok()) {
        std::abort();
    }
    if (access(inScratch("opened").c_str(), F_OK) == 0) {
        std::abort();
    }
}

// Locks the fuzzer's bytes, changes the sealed file once (a bit, or its length), and opens it.
void lockChangeAndOpen(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return;
    }
    const unsigned change = data[0] % 3;
    const std::size_t where = (std::size_t{data[1]} << 8 | data[2]) * 7;
    const std::uint8_t* plain = data + 3;
    const std::size_t plainSize = size - 3;
    writeFile(inScratch("plain"), plain, plainSize);

    sodium::Secret master(StrongFileKeys::KeySize);
    std::fill(master.data(), master.data() + master.size(), 0x42);
    StrongHeader::FileValue value{};
    value[0] = data[0];
    const StrongFileKeys keys(master, value);
    const std::uint8_t cipher = (data[0] & 4) != 0 ? StrongHeader::CipherAesGcm : StrongHeader::CipherSecretStream;
    StrongHeader header = StrongHeader::compose(StrongCost{}, cipher, {}, value, "fuzz");
    // Chunks of 1 KiB to 64 KiB: small inputs still cross several chunks, large ones fill one.
    header.bytes()[StrongHeader::ChunkLogOffset] =
        static_cast<std::uint8_t>(StrongLimits::MinChunkLog + (data[0] >> 3) % 7);
    {
        File in = File::openForReading(inScratch("plain"));
        removeIfExists(inScratch("locked"));
        File out = File::createNew(inScratch("locked"));
        strongLock(in, plainSize, out, header, keys, [](std::uint64_t) {});
        out.close();
    }
    std::string locked;
    {
        File file = File::openForReading(inScratch("locked"));
        locked.resize(file.size());
        file.readExact(locked.data(), locked.size());
    }
    bool changed = false;
    if (change == 1 && where < locked.size() * 8) {
        locked[where / 8] = static_cast<char>(locked[where / 8] ^ (1 << (where % 8)));
        changed = true;
    } else if (change == 2 && where < locked.size()) {
        locked.resize(where);
        changed = true;
    }
    writeFile(inScratch("locked"), reinterpret_cast<const std::uint8_t*>(locked.data()), locked.size());

    StrongHeader::Bytes bytes{};
    if (locked.size() < bytes.size()) {
        return;
    }
    std::copy_n(locked.begin(), bytes.size(), bytes.begin());
    const StrongHeader read(bytes);
    const bool headerAccepted = read.problem() == StrongHeader::Problem::None && keys.checksHeader(read);
    const auto layout = StrongLayout::of(locked.size(), read);
    if (!headerAccepted || !layout) {
        if (!changed) {
            std::abort();
        }
        return;
    }
    File source = File::openForReading(inScratch("locked"));
    File plainFile = File::openForReading(inScratch("plain"));
    const StrongRead result = strongUnlock(source, locked.size(), read, keys, StrongSinks{nullptr, &plainFile, nullptr},
                                           [](std::uint64_t) {});
    if ((result.verdict == StrongRead::Verdict::Whole) == changed) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    readAsFound(data, size);
    lockChangeAndOpen(data, size);
    return 0;
}
