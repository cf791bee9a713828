// Feeds arbitrary files to the readers of locked files: status, owner and a decoding pass.
// Nothing may crash, read out of bounds, or leave a temporary file behind after a refusal.
#include "FuzzScratch.h"
#include "Quarnel.h"
#include "files/FileLayer.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

class SilentBox : public tessel::InfoBox {
public:
    void Show(const std::string&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = tessel::fuzz::inScratch("input");
    const std::string output = tessel::fuzz::inScratch("output");
    {
        tessel::File file = tessel::File::createNew(input);
        file.writeAll(data, size);
        file.close();
    }
    SilentBox box;
    tessel::TQuarnel quarnel(box);
    const std::uint8_t status = quarnel.GetFileStatus(input);
    if (status == tessel::StatusFree && size < 6) {
        std::abort();
    }
    try {
        tessel::ByteString owner;
        quarnel.ReadOwner(input, owner);
        if (owner.size() > tessel::TQuarnel::OwnerFieldSize) {
            std::abort();
        }
    } catch (const tessel::FileError&) {
    }
    // The first byte picks the key so that both the match and the mismatch paths are reached.
    const tessel::ByteString key(1, static_cast<char>(size > 0 ? data[0] : 0));
    try {
        tessel::removeIfExists(output);
        if (quarnel.DecodePass(input, output, key)) {
            tessel::File out = tessel::File::openForReading(output);
            if (out.size() + tessel::TQuarnel::HeaderSize != size) {
                std::abort();
            }
        } else if (tessel::exists(output)) {
            std::abort();
        }
    } catch (const tessel::FileError&) {
        // A failed pass leaves nothing behind: its file never got a name.
        if (tessel::exists(output)) {
            std::abort();
        }
    }
    return 0;
}
