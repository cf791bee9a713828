#include "FileList.h"

#include "Quote.h"

#include "Quarnel.h"
#include "files/FileLayer.h"
#include "operation/LockedKind.h"
#include "words/RunWords.h"

#include <algorithm>
#include <array>
#include <map>
#include <span>

namespace tessel::cli {

namespace {

// Names are put together in chunks of this size (a longer one in a chunk of its own).
constexpr std::size_t kNameChunk = 1 << 20;

bool endsWithSuffix(const std::string& path) {
    return plainNameOf(fileNamePart(path)).has_value();
}

// Whether a file found by the walk starts with the marker; the operation decides for good.
bool startsLocked(const Folder& folder, const std::string& name) {
    std::array<std::uint8_t, kKindBytes> start{};
    const std::size_t n = folder.peek(name, start.data(), start.size());
    return lockedKindOf(std::span(start.data(), std::min(n, start.size()))) != LockedKind::None;
}

// A file found twice is done once. Which ones to remember: every FILE named and every file found
// when the command line names several (they may hold one another), and one with other names
// (another may be found below); a file with one name in a single tree is met once.
class SeenFiles {
public:
    explicit SeenFiles(bool several) : m_several(several) {}

    /// The name the file was met by before, if it was.
    std::optional<std::string> metBefore(const FoundFile& found, const std::string& path) {
        if ((found.device == 0 && found.inode == 0) || (!m_several && found.links <= 1)) {
            return std::nullopt;
        }
        const auto [first, added] = m_seen.emplace(std::pair{found.device, found.inode}, path);
        return added ? std::nullopt : std::optional<std::string>(first->second);
    }

private:
    bool m_several;
    std::map<std::pair<std::uint64_t, std::uint64_t>, std::string> m_seen;
};

} // namespace

void FileList::add(const FoundFile& file) {
    if (m_names.empty() || m_names.back().size() + file.name.size() > m_names.back().capacity()) {
        m_names.emplace_back().reserve(std::max(kNameChunk, file.name.size()));
    }
    std::string& chunk = m_names.back();
    const std::uint64_t at = (static_cast<std::uint64_t>(m_names.size() - 1) << 32) | chunk.size();
    chunk += file.name;
    m_entries.push_back({file.size, at, static_cast<std::uint32_t>(file.name.size()), folderIndex(file.folder)});
    m_bytes += file.size;
}

FileList::Listed FileList::at(std::size_t index) const {
    const Entry& entry = m_entries.at(index);
    const std::string& chunk = m_names[entry.name >> 32];
    return {m_folders[entry.folder], chunk.substr(entry.name & 0xffffffffu, entry.length), entry.size};
}

std::uint32_t FileList::folderIndex(const std::shared_ptr<const WalkedFolder>& folder) {
    if (!folder) {
        return 0;
    }
    const auto [known, added] = m_folderIndex.emplace(folder.get(), static_cast<std::uint32_t>(m_folders.size()));
    if (added) {
        m_folders.push_back(folder);
    }
    return known->second;
}

std::optional<FileList> listFiles(const CommandLine& commandLine, const std::string& cwd, const FileLines& lines,
                                  std::string& usage) {
    const bool encode = commandLine.command == Command::Encode;
    WalkCallbacks callbacks;
    callbacks.choose = [&](const Folder& folder, const std::string& name, const std::string& path) -> Choice {
        if (encode) {
            if (startsLocked(folder, name)) {
                return {false, lockedAlreadySkipped()};
            }
            return {true, {}};
        }
        return {endsWithSuffix(path), {}};
    };
    callbacks.skipped = lines.result;
    // Not a success: an interrupted run is not finished until somebody looked at it.
    callbacks.leftover = lines.failure;
    callbacks.cleaned = lines.result;
    callbacks.failed = [&](const std::string& path, const std::string& reason) {
        lines.failure(path, unreadable(reason));
    };

    FileList list;
    // Copies named after their files: two of the same name would replace each other.
    std::map<std::string, std::string> backupNames;
    SeenFiles seen(commandLine.files.size() > 1);
    // Raised from the walk, and caught here: the walk stops at the first usage error.
    struct Stop {};
    callbacks.found = [&](const FoundFile& found, const std::string& path) {
        if (const auto first = seen.metBefore(found, path)) {
            lines.result(path, sameFileSkipped(quoteName(*first)));
            return;
        }
        OperationPlan plan;
        try {
            plan = planOperation(commandLine, path, cwd);
        } catch (const SuffixMissing& error) {
            if (!commandLine.isBatch()) {
                usage = error.what();
                throw Stop{};
            }
            lines.failure(path, suffixMissingSkipped(kLockedSuffix));
            return;
        } catch (const UsageError& error) {
            usage = error.what();
            throw Stop{};
        }
        if (commandLine.isBatch() && plan.backup) {
            const auto [known, added] = backupNames.emplace(plan.backupFileName, path);
            if (!added) {
                usage = backupNamesCollide(quoteName(known->second), quoteName(path),
                                           quoteName(plan.backupDir + plan.backupFileName));
                throw Stop{};
            }
        }
        if (list.empty()) {
            list.first = std::move(plan);
        }
        list.add(found);
    };
    try {
        findFiles(commandLine.files, commandLine.recursive, callbacks);
    } catch (const Stop&) {
        return std::nullopt;
    }
    return list;
}

} // namespace tessel::cli
