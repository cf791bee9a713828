#include "FileWalk.h"

#include "Leftovers.h"
#include "Quarnel.h"
#include "Quote.h"
#include "files/FileLayer.h"
#include "words/Sentences.h"
#include "words/Translation.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <set>
#include <span>
#include <string_view>

namespace tessel::cli {

namespace {

// How many descriptors the process may open (as good as no limit when there is none).
std::size_t openFileLimit() {
    return sys::openFileLimit().value_or(SIZE_MAX / 2);
}

// A folder's names, sorted byte by byte, side by side in one string: a folder of a million names
// takes a dozen megabytes rather than thirty-two.
class NameList {
public:
    explicit NameList(const Folder& folder) {
        folder.eachName([this](std::string_view name) {
            m_starts.push_back(static_cast<std::uint32_t>(m_names.size()));
            m_names.append(name);
            m_names.push_back('\0');
        });
        std::sort(m_starts.begin(), m_starts.end(),
                  [this](std::uint32_t a, std::uint32_t b) { return view(a) < view(b); });
    }
    NameList() = default;

    std::size_t size() const { return m_starts.size(); }
    std::string operator[](std::size_t index) const { return std::string(view(m_starts[index])); }

    /// The names in order, each as a string of its own.
    class Iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = std::string;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string;
        Iterator(const NameList& list, std::size_t at) : m_list(&list), m_at(at) {}
        std::string operator*() const { return (*m_list)[m_at]; }
        Iterator& operator++() {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }

    private:
        const NameList* m_list;
        std::size_t m_at;
    };
    Iterator begin() const { return {*this, 0}; }
    Iterator end() const { return {*this, size()}; }

private:
    std::string_view view(std::uint32_t start) const { return std::string_view(m_names.c_str() + start); }

    std::string m_names;
    std::vector<std::uint32_t> m_starts;
};

// What runs of ours that are gone left in folder (names: what it holds), cleaned up where a record
// of theirs is; true when there was one, and the names may have changed.
bool cleanUp(const Folder& folder, const NameList& names, const WalkCallbacks& callbacks) {
    if (std::none_of(names.begin(), names.end(), [](const std::string& name) { return isRunRecord(name); })) {
        return false;
    }
    for (const Cleaned& cleaned : cleanAfterDeadRuns(folder, std::vector<std::string>(names.begin(), names.end()))) {
        callbacks.cleaned(cleaned.shown, describe(cleaned, quoteName));
    }
    return true;
}

// Goes down the tree with a list of the folders on the way rather than by recursion, and holds
// open only the few nearest the one being listed (FolderCursor): a tree tens of thousands of
// folders deep needs no more than a few small things per level, and a few descriptors in all.
class Walker {
public:
    Walker(const WalkCallbacks& callbacks, std::size_t holdAtMost)
        : m_callbacks(callbacks), m_holdAtMost(holdAtMost), m_cursor(cursorWindow()) {}

    void walk(const std::shared_ptr<const Folder>& top) {
        enter(top, nullptr, {});
        while (!m_levels.empty()) {
            Level& level = m_levels.back();
            if (level.next == level.names.size()) {
                m_levels.pop_back();
                continue;
            }
            const std::string name = level.names[level.next++];
            std::shared_ptr<const Folder> folder;
            try {
                folder = m_cursor.open(level.walked);
            } catch (const FileError& error) {
                // Moved or swapped since it was listed: what is left in it is not reached.
                const Failure& failure = error.failure();
                m_callbacks.failed(failure.path, failure.reason == Reason::None ? std::strerror(failure.errorNumber)
                                                                                : reasonOf(failure, quoteName));
                m_levels.pop_back();
                continue;
            }
            visit(level, *folder, name);
        }
    }

private:
    // A folder being listed: its entries, the next one to look at, and the names a scratch name
    // of ours could be made from there, gathered once the first name of that shape is met.
    struct Level {
        std::shared_ptr<const WalkedFolder> walked;
        NameList names;
        std::size_t next = 0;
        std::optional<std::set<std::string>> ours;
    };

    void enter(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent,
               const std::string& nameInParent) {
        const bool hold = m_held < m_holdAtMost || !parent;
        m_held += hold ? 1 : 0;
        Level level;
        level.walked = std::make_shared<const WalkedFolder>(folder, std::move(parent), nameInParent, hold);
        try {
            level.names = NameList(*folder);
            if (cleanUp(*folder, level.names, m_callbacks)) {
                level.names = NameList(*folder);
            }
        } catch (const FileError& error) {
            m_callbacks.failed(folder->path(), errorWords(error.errorNumber()));
            return;
        }
        m_cursor.enter(level.walked, folder);
        m_levels.push_back(std::move(level));
    }

    // What a leftover of ours holds, when name has the shape of our scratch names and stands
    // beside a file a run of ours could have made it for: the input moved aside beside its new
    // file, or a new file not yet named beside its input (or a backup beside the copy it
    // replaces). Told by the files beside it (a name cut to fit says too little) and, where that
    // says it is locked, by its first bytes; whichever way a run left it, the file beside it is
    // whole. Nothing when it is not ours: the user's file like any other.
    static std::optional<std::string> leftoverNote(Level& level, const Folder& folder, const std::string& name) {
        const auto source = scratchNameSource(name);
        if (!source) {
            return std::nullopt;
        }
        ensureOurs(level);
        if (level.ours->count(*source) == 0) {
            return std::nullopt;
        }
        // The note, then what the leftover holds.
        const auto note = [](std::initializer_list<std::string_view> parts) {
            std::string text = "skipped: a temporary file left by an interrupted run of Tessel";
            for (const std::string_view part : parts) {
                text += part;
            }
            return text;
        };
        const std::set<std::string> names(level.names.begin(), level.names.end());
        const auto beside = [&names](const std::string& sibling) { return names.count(sibling) != 0; };
        for (const auto& sibling : level.names) {
            // ".tessel-X.Tessel.TAG" beside X alone: a new locked file not yet named (X untouched),
            // perhaps still empty, or a locked input moved aside once X was opened from it,
            // overwritten from its start as far as a wipe came.
            if (lockedNameOf(sibling) == *source && !beside(*source)) {
                const std::string whole = quoteName(folder.shown(sibling));
                std::array<std::uint8_t, kKindBytes> start{};
                const std::size_t n = folder.peek(name, start.data(), start.size());
                if (lockedKindOf(std::span(start.data(), std::min(n, start.size()))) != LockedKind::None) {
                    return note({" (a locked copy of ", whole, "; ", whole, " is whole: delete the copy)"});
                }
                if (n > 0 && start[0] == 0) {
                    return note({" (what is left of a locked file overwritten before its removal; ", whole,
                                 " is whole: delete it)"});
                }
                // Made, and stopped before its first bytes were written.
                if (n == 0) {
                    return note({" (an empty file; ", whole, " is whole: delete it)"});
                }
                return std::nullopt;
            }
            // ".tessel-X.TAG" beside X.Tessel alone: an input moved aside once X.Tessel was written,
            // perhaps overwritten in part, or an opened file not yet named, perhaps cut short.
            if (const auto plain = plainNameOf(sibling)) {
                if (*plain == *source && !beside(*plain)) {
                    const std::string whole = quoteName(folder.shown(sibling));
                    return note({" (plain bytes of ", whole, ", perhaps cut short or overwritten in part; ", whole,
                                 " is whole: once it opens, delete them with a tool that overwrites)"});
                }
            }
        }
        return note({});
    }

    static void ensureOurs(Level& level) {
        if (!level.ours) {
            level.ours.emplace();
            for (const auto& sibling : level.names) {
                level.ours->insert(scratchNamePart(sibling));
                level.ours->insert(scratchNamePart(lockedNameOf(sibling)));
                if (const auto plain = plainNameOf(sibling)) {
                    level.ours->insert(scratchNamePart(*plain));
                }
            }
        }
    }

    // Takes level by reference: entering a folder below adds a level, after which it must not be
    // used any more.
    void visit(Level& level, const Folder& folder, const std::string& name) {
        if (isRunRecord(name)) {
            // A run's, still at work or gone: never a file of the user's to work on.
            return;
        }
        // Made when needed, and never kept per level: a deep tree would hold a path for each.
        const auto path = [&folder, &name] { return folder.shown(name); };
        std::optional<FileState> info;
        try {
            info = folder.stateOf(name);
        } catch (const FileError& error) {
            m_callbacks.failed(path(), errorWords(error.errorNumber()));
            return;
        }
        if (!info) {
            // Gone since the folder was read (another run took it): nothing left to do with it.
            return;
        }
        if (info->isSymbolicLink()) {
            m_callbacks.skipped(path(), _("skipped: a symbolic link, not followed"));
        } else if (info->isDirectory()) {
            try {
                // Never through a link: a folder swapped for one since it was looked at is refused.
                enter(std::make_shared<const Folder>(folder.child(name)), level.walked, name);
            } catch (const FileError& error) {
                m_callbacks.failed(path(), errorWords(error.errorNumber()));
            }
        } else if (const auto leftover = info->isRegular() ? leftoverNote(level, folder, name) : std::nullopt) {
            m_callbacks.leftover(path(), *leftover);
        } else if (info->isRegular()) {
            const Choice choice = m_callbacks.choose(folder, name, path());
            if (choice.take) {
                m_callbacks.found({level.walked, name, info->size, info->device, info->inode, info->links}, path());
            } else if (!choice.note.empty()) {
                m_callbacks.skipped(path(), choice.note);
            }
        } else {
            m_callbacks.skipped(path(), _("skipped: not a regular file"));
        }
    }

    const WalkCallbacks& m_callbacks;
    // Folders kept open for good: a few hundred save opening them again, thousands would leave
    // no descriptors for the work.
    std::size_t m_holdAtMost;
    std::size_t m_held = 0;
    // The folders from the top to the one being listed.
    std::vector<Level> m_levels;
    FolderCursor m_cursor;
};

// A folder named by the user: the path to it as typed, its last part never through a link (it was
// just seen to be a folder, not a link to one).
Folder openTopFolder(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    const std::string name = fileNamePart(path);
    if (name.empty() || name == "." || name == ".." || path == "/") {
        return Folder::open(nullptr, path, path);
    }
    const std::string dir = directoryPart(path);
    const Folder parent = Folder::open(nullptr, dir, path.find('/') == std::string::npos ? "" : dir);
    return parent.child(name);
}

} // namespace

WalkedFolder::WalkedFolder(const std::shared_ptr<const Folder>& folder, std::shared_ptr<const WalkedFolder> parent,
                           std::string name, bool hold)
    : m_parent(std::move(parent)), m_name(std::move(name)), m_depth(m_parent ? m_parent->depth() + 1 : 0) {
    const FileState state = folder->state();
    m_device = state.device;
    m_inode = state.inode;
    if (hold || !m_parent) {
        m_held = folder;
    }
}

std::string WalkedFolder::path() const {
    std::vector<const std::string*> names;
    const WalkedFolder* at = this;
    for (; !at->held(); at = at->parent().get()) {
        names.push_back(&at->name());
    }
    std::string path = at->held()->path();
    for (auto name = names.rbegin(); name != names.rend(); ++name) {
        path = path.empty() || path.ends_with('/') ? std::move(path) : std::move(path) + '/';
        path += **name;
    }
    return path;
}

std::shared_ptr<const Folder> WalkedFolder::check(Folder folder) const {
    const FileState state = folder.state();
    if (state.device != m_device || state.inode != m_inode) {
        throw FileError(Step::Folder, folder.path(), Reason::AnotherFolder);
    }
    return std::make_shared<const Folder>(std::move(folder));
}

std::shared_ptr<const Folder> FolderCursor::open(const std::shared_ptr<const WalkedFolder>& walked) {
    // Up from walked to a folder of the chain, or to one held for good; the folders passed on the
    // way are opened on the way back down.
    std::vector<std::shared_ptr<const WalkedFolder>> down;
    const std::size_t base = m_chain.empty() ? 0 : m_chain.front().walked->depth();
    std::shared_ptr<const WalkedFolder> at = walked;
    std::optional<std::size_t> onChain;
    for (;;) {
        const std::size_t depth = at->depth();
        if (depth >= base && depth - base < m_chain.size() && m_chain[depth - base].walked == at) {
            onChain = depth - base;
            break;
        }
        if (at->held()) {
            break;
        }
        down.push_back(at);
        at = at->parent();
    }
    if (onChain) {
        openAt(*onChain);
        m_chain.resize(*onChain + 1);
    } else {
        m_chain.clear();
        m_chain.push_back({at, at->held()});
    }
    for (auto step = down.rbegin(); step != down.rend(); ++step) {
        const WalkedFolder& next = **step;
        push({*step, next.check(m_chain.back().folder->child(next.name()))});
    }
    return m_chain.back().folder;
}

void FolderCursor::enter(const std::shared_ptr<const WalkedFolder>& walked, std::shared_ptr<const Folder> folder) {
    if (m_chain.empty() || m_chain.back().walked != walked->parent()) {
        m_chain.clear();
    }
    push({walked, std::move(folder)});
}

void FolderCursor::push(Link link) {
    m_chain.push_back(std::move(link));
    // Only the deepest few stay open.
    if (m_chain.size() > m_window) {
        release(m_chain.size() - 1 - m_window);
    }
}

// Lets the folder at index go, unless it is held for good or the last of the chain.
void FolderCursor::release(std::size_t index) {
    if (index + 1 < m_chain.size() && !m_chain[index].walked->held()) {
        m_chain[index].folder.reset();
    }
}

// The folder at index in the chain, opened again where it was let go: as the parent of the
// nearest open one below it (the last one always is), one step at a time. Where a folder below
// was moved since, its parent is another folder now: then it is reached down from the nearest
// open one above (the first one always is, being held), by name.
std::shared_ptr<const Folder> FolderCursor::openAt(std::size_t index) {
    if (m_chain[index].folder) {
        return m_chain[index].folder;
    }
    try {
        std::size_t open = index;
        while (!m_chain[open].folder) {
            ++open;
        }
        for (; open > index; --open) {
            Link& above = m_chain[open - 1];
            above.folder = above.walked->check(m_chain[open].folder->parent());
            // Passed: let go on the way, but for the last one, which stays open.
            release(open);
        }
    } catch (const FileError&) {
        std::size_t open = index;
        while (!m_chain[open].folder) {
            --open;
        }
        for (; open < index; ++open) {
            Link& below = m_chain[open + 1];
            below.folder = below.walked->check(m_chain[open].folder->child(below.walked->name()));
            if (index - open >= m_window) {
                release(open);
            }
        }
    }
    return m_chain[index].folder;
}

std::size_t foldersToHold() {
    // Each costs a descriptor and a little memory for the whole batch: a few hundred save
    // opening them again, more would save little now that the others are near at hand.
    return std::min<std::size_t>(openFileLimit() / 4, 256);
}

std::size_t cursorWindow() {
    return std::clamp<std::size_t>(openFileLimit() / 32, 2, 64);
}

void findFiles(const std::vector<std::string>& files, bool recursive, const WalkCallbacks& callbacks) {
    raiseOpenFileLimit();
    Walker walker(callbacks, foldersToHold());
    // The folders of the FILEs given, each cleaned up once.
    std::set<std::string> looked;
    for (const auto& file : files) {
        std::optional<FileState> info;
        try {
            info = stateAt(file);
        } catch (const FileError&) {
            info.reset();
        }
        if (recursive && info && info->isDirectory()) {
            try {
                walker.walk(std::make_shared<const Folder>(openTopFolder(file)));
            } catch (const FileError& error) {
                callbacks.failed(file, errorWords(error.errorNumber()));
            }
            continue;
        }
        const bool regular = info && info->isRegular();
        if (regular && looked.insert(directoryPart(file)).second) {
            try {
                const std::string dir = directoryPart(file);
                const Folder folder = Folder::open(nullptr, dir, file.find('/') == std::string::npos ? "" : dir);
                cleanUp(folder, NameList(folder), callbacks);
            } catch (const FileError&) {
                // Not reached: the operation says why when it opens the file.
            }
        }
        FoundFile found{nullptr, file};
        if (regular) {
            found.size = info->size;
            found.device = info->device;
            found.inode = info->inode;
            found.links = info->links;
        }
        callbacks.found(found, file);
    }
}

} // namespace tessel::cli
