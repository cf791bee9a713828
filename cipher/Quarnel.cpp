#include "Quarnel.h"

#include "FileLook.h"

#include "Version.h"
#include "files/FileLayer.h"
#include "files/SystemCalls.h"
#include "fixed/BodyCipher.h"
#include "operation/OperationSupport.h"
#include "pipeline/Stream.h"
#include "strong/StrongKeys.h"

#include <array>
#include <cstring>
#include <vector>

namespace tessel {

namespace {

std::uint8_t byteAt(std::string_view s, std::size_t i) {
    return static_cast<std::uint8_t>(s[i]);
}

} // namespace

TQuarnel::TQuarnel(InfoBox& infoBox) : m_infoBox(&infoBox) {
    m_offSet1 = QuarnelDefaults::OffSet;
    m_offSet2 = QuarnelDefaults::OffSet;
    m_password1 = QuarnelDefaults::Password;
    m_password2 = QuarnelDefaults::Password;
    m_about = std::string("Tessel ") + kVersion + ": " + kTagline;
    m_owner = QuarnelDefaults::Owner;
    m_backup = false;
    m_security = false;
    m_keyring = std::make_shared<StrongKeyring>();
    // The offset words must be stored by now, since the key is derived from them. The argument is
    // the very member being written, which works because assigning a string to itself leaves it
    // unchanged.
    SetPassword1(m_password1);
    SetPassword2(m_password2);
}

void TQuarnel::SetAbout(const ByteString& /*value*/) {
    // The banner belongs to the build, not to whoever sets properties.
}

void TQuarnel::SetOwner(const ByteString& value) {
    // Longer text is cut without a message, whereas a part that is too long brings up the box and
    // is replaced.
    m_owner = value.substr(0, MaxOwner);
}

void TQuarnel::SetOffSet1(std::string_view value) {
    if (value != m_offSet1.view()) {
        m_offSet1.assign(value);
        // The part is written again as it stands.
        SetPassword1(m_password1);
    }
}

void TQuarnel::SetOffSet2(std::string_view value) {
    if (value != m_offSet2.view()) {
        m_offSet2.assign(value);
        SetPassword2(m_password2);
    }
}

void TQuarnel::SetPassword1(std::string_view value) {
    writePassword(m_password1, value, m_offSet1, m_key1, m_key1Derived);
}

void TQuarnel::SetPassword2(std::string_view value) {
    writePassword(m_password2, value, m_offSet2, m_key2, m_key2Derived);
}

void TQuarnel::writePassword(SecretText& stored, std::string_view value, const SecretText& offset, SecretText& key,
                             bool& derived) {
    // value may be stored itself, written again: assign takes that.
    if (value.size() > MaxPassword) {
        m_infoBox->Show(MsgMaxChars);
        stored.assign(QuarnelDefaults::FallbackPassword);
    } else {
        stored.assign(value);
    }
    derive(offset, stored, key, derived);
}

void TQuarnel::derive(std::string_view offset, std::string_view part, SecretText& key, bool& derived) {
    key.clear();
    // With an empty word there is nothing to derive from; the key stays empty and Run refuses.
    derived = !offset.empty() && !part.empty();
    if (derived) {
        DeriveKey(offset, part, key);
    }
}

void TQuarnel::DeriveKey(std::string_view offset, std::string_view part, SecretText& key) {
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

std::uint8_t TQuarnel::KeyCheckA(std::string_view key) {
    return LockedHeader::checkA(key);
}

std::uint8_t TQuarnel::KeyCheckB(std::string_view key) {
    return LockedHeader::checkB(key);
}

std::uint8_t TQuarnel::GetFileStatus(const std::string& fileName) const noexcept {
    return lookAt(fileName).status;
}

std::optional<Failure> TQuarnel::FileStatusCause(const std::string& fileName) const noexcept {
    FileLook look = lookAt(fileName);
    return look.status == StatusInaccessible ? std::move(look.cause) : std::nullopt;
}

void TQuarnel::ReadOwner(const std::string& fileName, ByteString& owner) const {
    File file = File::openExisting(fileName);
    std::array<std::uint8_t, StrongHeader::StreamHeaderOffset> start{};
    // These 27 bytes hold a fixed header's owner and are enough to recognise a strong one.
    // Demanding the longer strong start at once would fail on a fixed file that ends before it.
    file.readExact(start.data(), MarkerSize + OwnerFieldSize);
    if (StrongHeader::startsWithMarker(start.data())) {
        file.readExact(start.data() + MarkerSize + OwnerFieldSize, start.size() - MarkerSize - OwnerFieldSize);
        file.close();
        owner = *strongOwnerOf(start);
        return;
    }
    file.close();
    owner = LockedHeader::ownerOf(start.data() + MarkerSize);
}

LockedKind TQuarnel::GetLockedKind(const std::string& fileName) const noexcept {
    try {
        File file = File::openForReading(fileName);
        std::array<std::uint8_t, kKindBytes> start{};
        const std::size_t n = file.readAtLeast(start.data(), start.size(), start.size(), 0);
        return lockedKindOf(std::span(start.data(), n));
    } catch (const std::exception&) {
        return LockedKind::None;
    }
}

void TQuarnel::ComposeOwnerField() {
    m_ownerField = composeOwnerField(m_owner, m_random);
}

LockedHeader TQuarnel::composeHeader(std::string_view key) {
    ComposeOwnerField();
    return LockedHeader::compose(m_ownerField, key);
}

void TQuarnel::EncodePass(const std::string& inName, const std::string& outName, std::string_view key) {
    const LockedHeader header = composeHeader(key);
    File input = File::openExisting(inName);
    input.adviseSequential();
    const Folder folder = Folder::open(nullptr, directoryPart(outName), directoryPart(outName));
    NewFile output = NewFile::createIn(folder, fileNamePart(outName));
    output.file().writeAll(header.bytes().data(), header.bytes().size());
    const BodyCipher cipher(header.storedA(), header.storedB());
    pump(
        input, 0, output.file(),
        [&cipher](std::uint8_t* data, std::size_t n, std::uint64_t offset) { cipher.encode(data, n, offset); },
        [this](std::uint64_t n) { report(n); });
    input.close();
    // The output appears only now, complete, and never in place of an existing file.
    output.publish();
    output.file().close();
}

bool TQuarnel::DecodePass(const std::string& inName, const std::string& outName, std::string_view key) {
    File input = File::openExisting(inName);
    input.adviseSequential();
    LockedHeader header;
    input.readExactAt(header.bytes().data(), header.bytes().size(), 0);
    if (!header.checksKey(key)) {
        input.close();
        return false;
    }
    const Folder folder = Folder::open(nullptr, directoryPart(outName), directoryPart(outName));
    NewFile output = NewFile::createIn(folder, fileNamePart(outName));
    const BodyCipher cipher(header.storedA(), header.storedB());
    pump(
        input, HeaderSize, output.file(),
        [&cipher](std::uint8_t* data, std::size_t n, std::uint64_t offset) { cipher.decode(data, n, offset); },
        [this](std::uint64_t n) { report(n); });
    input.close();
    output.publish();
    output.file().close();
    return true;
}

void TQuarnel::report(std::uint64_t bytes) {
    m_progressDone += bytes;
    if (m_progress) {
        // A pass knows no total, so the count so far stands for both values. It isn't reset here
        // and runs on from one pass to the next.
        m_progress(m_progressDone, m_progressDone);
    }
}

void startProcess() noexcept {
    guardStandardStreams();
    sys::disableCoreDumps();
}

} // namespace tessel
