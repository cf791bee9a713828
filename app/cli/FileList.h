// The files a batch works on, listed in full before the key words are asked for (a usage error
// stops all of it, and the lines about what is left out come first), yet kept small: a file takes
// its name, its size and a share of its folder, a few dozen bytes, while its paths and its plan
// are made again when its turn comes.
#pragma once

#include "CommandLine.h"
#include "FileWalk.h"
#include "OperationPlan.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tessel::cli {

class FileList {
public:
    /// A file as listed: its folder (empty for a FILE as given), its name in it (the FILE as
    /// given), and its size when it was found.
    struct Listed {
        std::shared_ptr<const WalkedFolder> folder;
        std::string name;
        std::uint64_t size = 0;
    };

    void add(const FoundFile& file);
    std::size_t size() const { return m_entries.size(); }
    bool empty() const { return m_entries.empty(); }
    /// The sizes of all files added.
    std::uint64_t bytes() const { return m_bytes; }
    Listed at(std::size_t index) const;

    /// The plan of the first file, as made while listing: what holds for all (the owner) and,
    /// for one FILE, where its output goes.
    OperationPlan first;

private:
    struct Entry {
        std::uint64_t size;
        // Where the name starts in m_names: the chunk in the high half, the offset in the low.
        std::uint64_t name;
        std::uint32_t length;
        // In m_folders; 0 for none.
        std::uint32_t folder;
    };
    std::uint32_t folderIndex(const std::shared_ptr<const WalkedFolder>& folder);

    std::deque<Entry> m_entries;
    // Names side by side in chunks of their own, rather than a string (and its heap block) each.
    std::vector<std::string> m_names;
    std::vector<std::shared_ptr<const WalkedFolder>> m_folders{nullptr};
    std::unordered_map<const WalkedFolder*, std::uint32_t> m_folderIndex;
    std::uint64_t m_bytes = 0;
};

/// How the lines about single files are said: results, and failures.
struct FileLines {
    std::function<void(const std::string& file, const std::string& what)> result;
    std::function<void(const std::string& file, const std::string& what)> failure;
};

/// Lists and plans every file of the command line, saying what is left out and why. Nothing when
/// the command line can't be carried out: usage then says why.
std::optional<FileList> listFiles(const CommandLine& commandLine, const std::string& cwd, const FileLines& lines,
                                  std::string& usage);

} // namespace tessel::cli
