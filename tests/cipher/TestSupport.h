// Small fixtures shared by the cipher tests.
#pragma once

#include "InfoBox.h"
#include "Quarnel.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tessel::test {

/// Records every text the component shows, and the detail of each failure.
class RecordingInfoBox : public InfoBox {
public:
    void Show(const std::string& text) override { texts.push_back(text); }
    void ShowFailure(const std::string& text, const FailureWords& detail) override {
        texts.push_back(text);
        details.push_back(detail.joined());
    }
    std::vector<std::string> texts;
    std::vector<std::string> details;
};

/// A fresh temporary directory that is the current directory for the object's life.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return m_path; }

private:
    std::string m_path;
    std::string m_previous;
};

std::string readAll(const std::string& path);
void writeAll(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);
/// Names in the directory, sorted.
std::vector<std::string> listDir(const std::string& dir);
/// Whether kept is input overwritten with zero bytes from its start up to some point (none, part
/// or all of it), as a wipe cut short leaves it.
bool overwrittenFromStart(const std::string& kept, const std::string& input);
/// Deterministic pseudo-random bytes.
std::string randomBytes(std::size_t n, std::uint32_t seed);
/// The plain bytes of the known-answer files: byte i = ((i*7+3) xor (i >> 8)) mod 256.
std::string vectorPlain(std::size_t n);
std::string vectorFile(const std::string& name);
/// A component with filler fixed to zero, as in the known-answer files.
void useZeroFiller(TQuarnel& quarnel);
/// Sets both offset words and parts the way the front ends do.
void setKeyWords(TQuarnel& quarnel, const std::string& part1, const std::string& part2, const std::string& offset1,
                 const std::string& offset2);

/// A keyring whose password hash costs the least the format allows, for tests that lock many files;
/// new files get cipher, or the one this processor would choose.
std::shared_ptr<StrongKeyring> cheapKeyring(std::optional<std::uint8_t> cipher = std::nullopt);
/// Opens a strongly locked file with the key words "first", "second", "off1", "off2" and expects
/// the plain bytes.
void expectStrongUnlocksTo(const std::string& locked, const std::string& plain);

/// Peels both layers of a locked file one at a time, with the key words "first", "second",
/// "off1", "off2", and expects the plain bytes.
void expectUnlocksTo(const std::string& locked, const std::string& plain);
/// Runs body in a child process and returns its exit status (or 128 + the signal that ended it).
int inChild(const std::function<int()>& body);

/// What a run of the code under test left, looked at after each run of a sweep: n is the call of
/// the file layer that was armed, fired whether the fault reached it.
using AfterFault = std::function<void(std::uint64_t n, bool fired)>;
/// Fails each call of the file layer in turn, from the first, until a run the fault no longer
/// reaches (the code ran through). run(n) arms call n itself (FaultInjection::arm, at the moment
/// it chooses) and runs the code; the seam is disarmed after it, and check(n, fired) follows.
/// Each run is traced as label + n; a fatal failure ends the sweep, and so does reaching limit.
void failEachCallInTurn(const std::string& label, std::uint64_t limit, const std::function<void(std::uint64_t n)>& run,
                        const AfterFault& check);
/// The same with the process ended at call n, as a kill or a power cut would: run(n) runs in a
/// child process, arms FaultInjection::armCrash(n), and returns 0 when all went as it should;
/// any status but that and the crash's fails the test. fired: the child was ended at call n.
void crashEachCallInTurn(const std::string& label, std::uint64_t limit, const std::function<int(std::uint64_t n)>& run,
                         const AfterFault& check);

} // namespace tessel::test
