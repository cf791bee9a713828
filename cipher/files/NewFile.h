// A file being written that has no name yet.
#pragma once

#include "files/File.h"
#include "files/Folder.h"

#include <string>

namespace tessel {

/// A new file in a folder, named only when complete. It lives in the folder of the name it will
/// get (so naming it never copies), as an anonymous file where the file system can make one,
/// otherwise under a hidden unique name of its own that it removes again unless it was named.
/// Until publish() nobody can see it, and a crash leaves nothing behind.
class NewFile {
public:
    /// Starts a file that will be named name in folder. Mode 0600 until set.
    static NewFile createIn(const Folder& folder, const std::string& name);
    /// Test seam: makes every NewFile take a name of its own, as on a file system without
    /// anonymous files.
    static void useOwnNamesOnly(bool value);
    NewFile(NewFile&& other) noexcept = default;
    NewFile& operator=(NewFile&& other) = delete;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile();

    File& file() { return m_file; }
    /// Gives the file its name. Never replaces: an existing name fails with EEXIST.
    void publish();
    /// Gives the file its name, replacing whatever file has it.
    void publishReplacing();
    /// Removes the name again while it still leads to this file. True when no name of ours is
    /// left (removed, or never given); false when the folder would not let it go.
    bool unpublish() noexcept;
    bool published() const { return m_published; }
    /// Whether the file stands under a hidden name of its own until it is named (the file
    /// system makes no anonymous files): a kill leaves it there.
    bool hasOwnName() const { return !m_scratchName.empty(); }
    const Folder& folder() const { return m_folder; }
    const std::string& name() const { return m_name; }
    /// How messages name the file.
    std::string shown() const { return m_folder.shown(m_name); }

private:
    NewFile(Folder folder, File file, std::string name, std::string scratchName)
        : m_folder(std::move(folder)), m_file(std::move(file)), m_name(std::move(name)),
          m_scratchName(std::move(scratchName)) {}
    void linkTo(const std::string& name);

    Folder m_folder;
    File m_file;
    std::string m_name;
    // Empty for an anonymous file; otherwise our own unique name beside m_name.
    std::string m_scratchName;
    bool m_published = false;
};

} // namespace tessel
