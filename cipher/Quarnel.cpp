#include "Quarnel.h"

#include "BodyCipher.h"
#include "FileLayer.h"
#include "Version.h"

#include <array>
#include <chrono>
#include <cstring>
#include <random>
#include <vector>

namespace tessel {

namespace {

// Reads and writes go in runs of whole 30000-byte blocks: large enough that the disk, not the
// number of system calls, sets the pace, small enough that memory stays flat.
constexpr std::size_t kIoChunk = 35 * kBlockSize;
// How much of the final output is handed to the disk at a time while it is being written.
constexpr std::uint64_t kWriteBehindRun = 32 * kIoChunk;

std::uint8_t byteAt(const ByteString& s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

} // namespace

TQuarnel::TQuarnel(InfoBox& infoBox) : m_infoBox(&infoBox) {
    m_offSet1 = QuarnelDefaults::OffSet;
    m_offSet2 = QuarnelDefaults::OffSet;
    m_password1 = QuarnelDefaults::Password;
    m_password2 = QuarnelDefaults::Password;
    m_about = std::string("Tessel ") + kVersion + ": files locked with two parts and two offset words";
    m_owner = QuarnelDefaults::Owner;
    m_backup = false;
    m_security = false;
    SetPassword1(m_password1);
    SetPassword2(m_password2);
}

void TQuarnel::SetAbout(const ByteString& /*value*/) {
    // The banner belongs to the build, not to whoever sets properties.
}

void TQuarnel::SetOwner(const ByteString& value) { m_owner = value.substr(0, MaxOwner); }

void TQuarnel::SetOffSet1(const ByteString& value) {
    if (value != m_offSet1) {
        m_offSet1 = value;
        SetPassword1(m_password1);
    }
}

void TQuarnel::SetOffSet2(const ByteString& value) {
    if (value != m_offSet2) {
        m_offSet2 = value;
        SetPassword2(m_password2);
    }
}

void TQuarnel::SetPassword1(const ByteString& value) {
    writePassword(m_password1, value, m_offSet1, m_key1, m_key1Derived);
}

void TQuarnel::SetPassword2(const ByteString& value) {
    writePassword(m_password2, value, m_offSet2, m_key2, m_key2Derived);
}

void TQuarnel::writePassword(ByteString& stored, const ByteString& value, const ByteString& offset, ByteString& key,
                             bool& derived) {
    stored = value;
    if (stored.size() > MaxPassword) {
        m_infoBox->Show(MsgMaxChars);
        stored = QuarnelDefaults::FallbackPassword;
    }
    derive(offset, stored, key, derived);
}

void TQuarnel::derive(const ByteString& offset, const ByteString& part, ByteString& key, bool& derived) {
    key.clear();
    // With an empty word there is nothing to derive from; the key stays empty and Execute refuses.
    derived = !offset.empty() && !part.empty();
    if (derived) {
        DeriveKey(offset, part, key);
    }
}

void TQuarnel::DeriveKey(const ByteString& offset, const ByteString& part, ByteString& key) {
    if (offset.empty()) {
        return;
    }
    const auto half = static_cast<std::uint8_t>(offset.size() / 2);
    std::size_t j = 0;
    for (std::size_t k = 0; k < part.size(); ++k) {
        key += static_cast<char>(static_cast<std::uint8_t>(byteAt(offset, j) + byteAt(part, k) + half));
        if (++j == offset.size()) {
            j = 0;
        }
    }
}

std::uint8_t TQuarnel::KeyCheckA(const ByteString& key) {
    std::uint8_t a = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        a = static_cast<std::uint8_t>(a + byteAt(key, i) * (i + 1));
    }
    return a;
}

std::uint8_t TQuarnel::KeyCheckB(const ByteString& key) {
    std::uint8_t b = 0;
    for (std::size_t i = 0; i < key.size(); ++i) {
        b = static_cast<std::uint8_t>(b + byteAt(key, i) * (key.size() - i));
    }
    return b;
}

std::uint8_t TQuarnel::GetFileStatus(const std::string& fileName) const noexcept {
    if (fileName.empty()) {
        return StatusInaccessible;
    }
    try {
        File file = File::openExisting(fileName);
        std::array<char, MarkerSize> marker{};
        file.readExact(marker.data(), marker.size());
        file.close();
        return std::memcmp(marker.data(), Marker, MarkerSize) == 0 ? StatusLocked : StatusFree;
    } catch (const std::exception&) {
        // Whatever keeps us from reading the marker makes the file unusable for an operation.
        return StatusInaccessible;
    }
}

void TQuarnel::ReadOwner(const std::string& fileName, ByteString& owner) const {
    File file = File::openExisting(fileName);
    std::array<char, MarkerSize> marker{};
    file.readExact(marker.data(), marker.size());
    std::array<char, OwnerFieldSize> field{};
    file.readExact(field.data(), field.size());
    file.close();
    // A field without a separator was not written by us; show all of it rather than nothing.
    const auto* end = static_cast<const char*>(std::memchr(field.data(), '%', field.size()));
    const std::size_t length = end != nullptr ? static_cast<std::size_t>(end - field.data()) : field.size();
    owner.assign(field.data(), length);
}

void TQuarnel::ComposeOwnerField() {
    constexpr std::size_t storage = 24;
    m_ownerField = m_owner.substr(0, MaxOwner);
    m_ownerField += '%';
    std::minstd_rand clockSeeded(
        static_cast<std::minstd_rand::result_type>(std::chrono::system_clock::now().time_since_epoch().count()));
    while (m_ownerField.size() < storage) {
        const unsigned value = m_random ? m_random() : static_cast<unsigned>(clockSeeded());
        m_ownerField += static_cast<char>(value % 255);
    }
}

void TQuarnel::EncodePass(const std::string& inName, const std::string& outName, const ByteString& key) {
    ComposeOwnerField();
    const std::uint8_t a = KeyCheckA(key);
    const std::uint8_t b = KeyCheckB(key);
    File input = File::openExisting(inName);
    input.adviseSequential();
    File temp = File::createNew(TempFileName);

    std::array<char, HeaderSize> header{};
    std::memcpy(header.data(), Marker, MarkerSize);
    std::memcpy(header.data() + MarkerSize, m_ownerField.data(), OwnerFieldSize);
    header[27] = static_cast<char>(a);
    header[28] = static_cast<char>(b);
    temp.writeAll(header.data(), header.size());

    streamBody(input, temp, BodyCipher(a, b), true, outName);
}

bool TQuarnel::DecodePass(const std::string& inName, const std::string& outName, const ByteString& key) {
    const std::uint8_t a = KeyCheckA(key);
    const std::uint8_t b = KeyCheckB(key);
    File input = File::openExisting(inName);
    input.adviseSequential();
    std::array<char, HeaderSize> header{};
    input.readExact(header.data(), header.size());
    if (static_cast<std::uint8_t>(header[27]) != a || static_cast<std::uint8_t>(header[28]) != b) {
        input.close();
        return false;
    }
    File temp = File::createNew(TempFileName);
    streamBody(input, temp, BodyCipher(a, b), false, outName);
    return true;
}

void TQuarnel::streamBody(File& input, File& temp, const BodyCipher& cipher, bool encoding,
                          const std::string& outName) {
    std::vector<std::uint8_t> buffer(kIoChunk);
    std::uint64_t offset = 0;
    std::uint64_t written = 0;
    while (const std::size_t n = input.readUpTo(buffer.data(), buffer.size())) {
        if (encoding) {
            cipher.encode(buffer.data(), n, offset);
        } else {
            cipher.decode(buffer.data(), n, offset);
        }
        temp.writeAll(buffer.data(), n);
        offset += n;
        if (m_writeBehind && offset - written >= kWriteBehindRun) {
            temp.startWriteback(written, offset - written);
            written = offset;
        }
        report(n);
    }
    input.close();
    temp.close();
    // The output appears only now, complete, and never in place of an existing file.
    renameNoReplace(TempFileName, outName);
}

void TQuarnel::beginProgress(std::uint64_t total) {
    m_progressDone = 0;
    m_progressTotal = total;
    if (m_progress) {
        m_progress(0, total);
    }
}

void TQuarnel::report(std::uint64_t bytes) {
    m_progressDone += bytes;
    if (m_progress) {
        m_progress(m_progressDone, std::max(m_progressTotal, m_progressDone));
    }
}

} // namespace tessel
