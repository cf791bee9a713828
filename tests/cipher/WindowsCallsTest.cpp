// The file calls of the Windows side, run on Windows or under wine. Wine's file semantics are
// not NTFS's (it keeps files on a Linux file system): what it can't show is skipped with the
// reason, never passed.
#include "files/windows/WindowsCalls.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace tessel {
namespace {

namespace fs = std::filesystem;

std::string utf8(const fs::path& path) {
    const std::u8string text = path.u8string();
    return {text.begin(), text.end()};
}

// Wine's ntdll has an export of its own that Windows' lacks.
bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

constexpr std::uint32_t kHidden = FILE_ATTRIBUTE_HIDDEN;

class WindowsCalls : public ::testing::Test {
protected:
    void SetUp() override {
        // In the long form, so that the folder goes with all that is in it however deep.
        const fs::path shortForm =
            fs::temp_directory_path() /
            (std::string("tessel-") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        dir = fs::path(win::longPath(utf8(shortForm)).value());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        std::error_code error;
        fs::remove_all(dir, error);
    }
    std::string at(const std::string& name) const { return utf8(dir) + "\\" + name; }

    // Writes bytes to a new file through the calls under test.
    void make(const std::string& name, const std::string& bytes) const {
        win::Handle file = win::createHidden(utf8(dir), "making");
        ASSERT_TRUE(file.isOpen()) << errno;
        ASSERT_EQ(win::writeAt(file.get(), bytes.data(), bytes.size(), 0), static_cast<long long>(bytes.size()));
        ASSERT_EQ(win::publish(file.get(), at(name)), 0) << errno;
    }
    static std::string contents(const std::string& path) {
        win::Handle file = win::openExisting(path, win::Access::Read);
        EXPECT_TRUE(file.isOpen()) << errno;
        std::string bytes(4096, '\0');
        const long long n = file.isOpen() ? win::readAt(file.get(), bytes.data(), bytes.size(), 0) : 0;
        bytes.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return bytes;
    }

    fs::path dir;
};

TEST_F(WindowsCalls, AnOpenFileSharesReadingAndWritingWithOthers) {
    make("shared", "before");
    win::Handle first = win::openExisting(at("shared"), win::Access::ReadWrite);
    win::Handle second = win::openExisting(at("shared"), win::Access::ReadWrite);
    win::Handle reader = win::openExisting(at("shared"), win::Access::Read);
    ASSERT_TRUE(first.isOpen() && second.isOpen() && reader.isOpen()) << errno;
    ASSERT_EQ(win::writeAt(first.get(), "AFTER!", 6, 0), 6);
    std::string seen(6, '\0');
    EXPECT_EQ(win::readAt(reader.get(), seen.data(), seen.size(), 0), 6);
    EXPECT_EQ(seen, "AFTER!");
    EXPECT_EQ(win::readAt(second.get(), seen.data(), seen.size(), 6), 0);
}

TEST_F(WindowsCalls, AHiddenNewFileIsGoneWithItsHandleUnlessPublished) {
    {
        win::Handle file = win::createHidden(utf8(dir), "scratch");
        ASSERT_TRUE(file.isOpen()) << errno;
        ASSERT_EQ(win::writeAt(file.get(), "half", 4, 0), 4);
        const auto facts = win::factsOf(file.get());
        ASSERT_TRUE(facts);
        EXPECT_NE(facts->attributes & kHidden, 0U);
        EXPECT_FALSE(win::createHidden(utf8(dir), "scratch").isOpen());
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_TRUE(fs::is_empty(dir));

    win::Handle file = win::createHidden(utf8(dir), "scratch");
    ASSERT_TRUE(file.isOpen()) << errno;
    ASSERT_EQ(win::writeAt(file.get(), "whole", 5, 0), 5);
    ASSERT_EQ(win::flush(file.get()), 0) << errno;
    ASSERT_EQ(win::publish(file.get(), at("done")), 0) << errno;
    const auto facts = win::factsOf(file.get());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->attributes & kHidden, 0U);
    EXPECT_EQ(facts->size, 5U);
    EXPECT_EQ(file.close(), 0);
    EXPECT_EQ(contents(at("done")), "whole");
    EXPECT_FALSE(fs::exists(dir / "scratch"));
}

TEST_F(WindowsCalls, PublishingNeverReplacesAndTheNewFileStillGoes) {
    make("out", "theirs");
    {
        win::Handle file = win::createHidden(utf8(dir), "scratch");
        ASSERT_TRUE(file.isOpen()) << errno;
        ASSERT_EQ(win::writeAt(file.get(), "ours", 4, 0), 4);
        EXPECT_EQ(win::publish(file.get(), at("out")), -1);
        EXPECT_EQ(errno, EEXIST);
    }
    EXPECT_EQ(contents(at("out")), "theirs");
    EXPECT_FALSE(fs::exists(dir / "scratch"));
}

TEST_F(WindowsCalls, IdentityTellsFilesApartAndTheSameFileAlike) {
    make("one", "1");
    make("two", "2");
    win::Handle one = win::openExisting(at("one"), win::Access::Read);
    win::Handle again = win::openExisting(at("one"), win::Access::ReadWrite);
    win::Handle two = win::openExisting(at("two"), win::Access::Read);
    ASSERT_TRUE(one.isOpen() && again.isOpen() && two.isOpen()) << errno;
    const auto facts = win::factsOf(one.get());
    ASSERT_TRUE(facts);
    EXPECT_EQ(facts->identity, win::factsOf(again.get())->identity);
    EXPECT_NE(facts->identity, win::factsOf(two.get())->identity);
    EXPECT_EQ(facts->links, 1U);
}

// Past the 260 characters of short paths, with names in other scripts, and with a dot or space
// at the end that short paths would strip.
TEST_F(WindowsCalls, LongPathsAndNamesOfAnyScriptWork) {
    std::string folder = utf8(dir);
    std::vector<std::wstring> made;
    for (int level = 0; level < 6; ++level) {
        folder += "\\" + std::string(50, static_cast<char>('a' + level));
        ASSERT_EQ(win::makeDirectory(folder), 0) << errno;
        made.push_back(win::longPath(folder).value());
    }
    ASSERT_GT(folder.size(), 300U);
    const std::string name = "Gr\xC3\xBC\xC3\x9F"
                             "e \xCE\xA9\xE2\x82\xAC.txt";
    win::Handle file = win::createHidden(folder, "scratch");
    ASSERT_TRUE(file.isOpen()) << errno;
    ASSERT_EQ(win::writeAt(file.get(), "far", 3, 0), 3);
    ASSERT_EQ(win::publish(file.get(), folder + "\\" + name), 0) << errno;
    file.reset();
    EXPECT_EQ(contents(folder + "\\" + name), "far");
    EXPECT_EQ(win::makeDirectory(folder), -1);
    EXPECT_EQ(errno, EEXIST);
    // Gone again by the long names: the standard library's removal stops at the short limit.
    EXPECT_NE(DeleteFileW(win::longPath(folder + "\\" + name)->c_str()), 0);
    for (auto level = made.rbegin(); level != made.rend(); ++level) {
        EXPECT_NE(RemoveDirectoryW(level->c_str()), 0);
    }
}

TEST_F(WindowsCalls, FoldersAndReparsePointsAreRefusedNotFollowed) {
    EXPECT_FALSE(win::openExisting(utf8(dir), win::Access::Read).isOpen());
    EXPECT_EQ(errno, EISDIR);
    EXPECT_FALSE(win::openExisting(at("missing"), win::Access::Read).isOpen());
    EXPECT_EQ(errno, ENOENT);

    make("target", "secret");
    // Windows makes links for administrators, and for everyone in developer mode.
    const auto target = win::longPath(at("target"));
    const auto linkName = win::longPath(at("link"));
    ASSERT_TRUE(target && linkName);
    if (CreateSymbolicLinkW(linkName->c_str(), target->c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) == 0) {
        GTEST_SKIP() << "no symbolic link could be made here (error " << GetLastError() << ")";
    }
    EXPECT_FALSE(win::openExisting(at("link"), win::Access::Read).isOpen());
    const int refusal = errno;
    // Wine opens the link it made as a missing file, not as the reparse point it reports.
    if (underWine()) {
        GTEST_SKIP() << "the link was refused (errno " << refusal << "), but wine does not open it as a reparse point";
    }
    EXPECT_EQ(refusal, ELOOP);
}

TEST_F(WindowsCalls, RemovalGoesThroughTheHandleOfTheFileOpened) {
    make("gone", "bytes");
    {
        win::Handle holder = win::openExisting(at("gone"), win::Access::Read);
        ASSERT_TRUE(holder.isOpen()) << errno;
        // Held by another who did not share removal, it is not opened for it.
        EXPECT_FALSE(win::openExisting(at("gone"), win::Access::ReadWriteRemove).isOpen());
        EXPECT_EQ(errno, EBUSY);
    }
    win::Handle file = win::openExisting(at("gone"), win::Access::ReadWriteRemove);
    ASSERT_TRUE(file.isOpen()) << errno;
    ASSERT_EQ(win::removeByHandle(file.get()), 0) << errno;
    EXPECT_EQ(file.close(), 0);
    EXPECT_TRUE(fs::is_empty(dir));
}

TEST_F(WindowsCalls, AHeldFolderTellsWhereItIsAndCantBeMovedMeanwhile) {
    ASSERT_EQ(win::makeDirectory(at("held")), 0) << errno;
    make("file", "f");
    EXPECT_FALSE(win::openFolder(at("file")).isOpen());
    EXPECT_EQ(errno, ENOTDIR);
    win::Handle folder = win::openFolder(at("held"));
    ASSERT_TRUE(folder.isOpen()) << errno;
    const auto where = win::currentPath(folder.get());
    ASSERT_TRUE(where) << errno;
    EXPECT_EQ(where->substr(where->size() - 5), "\\held");
    const bool moved = MoveFileExW(win::longPath(at("held"))->c_str(), win::longPath(at("moved"))->c_str(), 0) != 0;
    if (moved && underWine()) {
        GTEST_SKIP() << "wine let a held folder be moved: it checks no sharing for a folder's rename";
    }
    EXPECT_FALSE(moved);
}

TEST_F(WindowsCalls, DatesAndAttributesAreGivenAndKept) {
    make("dated", "d");
    win::Handle file = win::openExisting(at("dated"), win::Access::ReadWrite);
    ASSERT_TRUE(file.isOpen()) << errno;
    // Dates of 2017 and 2001, in 100 ns since 1601.
    const win::BasicFacts given{0, 131'576'000'000'000'000, 126'261'000'000'000'000,
                                FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED};
    ASSERT_EQ(win::setBasicFacts(file.get(), given), 0) << errno;
    file.reset();
    file = win::openExisting(at("dated"), win::Access::Read);
    const auto kept = win::basicFactsOf(file.get());
    ASSERT_TRUE(kept) << errno;
    EXPECT_EQ(kept->written, given.written);
    // The access date is the system's to move on (Linux under wine moves it on when it is older
    // than the status change), and wine keeps only a few of the attributes.
    if (!underWine()) {
        EXPECT_EQ(kept->accessed, given.accessed);
        EXPECT_EQ(kept->attributes & given.attributes, given.attributes);
    }
}

// The checksum record beside a file: a named stream on NTFS; where the volume keeps none (FAT,
// and wine, which keeps its files on a Linux file system) it is absent and nothing is written.
TEST_F(WindowsCalls, ARecordBesideTheDataIsKeptOrPlainlyAbsent) {
    make("data", "the data");
    win::Handle file = win::openExisting(at("data"), win::Access::ReadWrite);
    ASSERT_TRUE(file.isOpen()) << errno;
    const std::string record(5000, 'r');
    if (!win::hasNamedStreams(file.get())) {
        EXPECT_EQ(win::writeStream(file.get(), at("data"), "tessel.check", record), -1);
        EXPECT_EQ(errno, EOPNOTSUPP);
        EXPECT_FALSE(win::readStream(file.get(), at("data"), "tessel.check"));
        EXPECT_EQ(errno, EOPNOTSUPP);
        // Wine would make a file named "data:tessel.check" of it: nothing of that is there.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    } else {
        EXPECT_FALSE(win::readStream(file.get(), at("data"), "tessel.check"));
        EXPECT_EQ(errno, ENODATA);
        ASSERT_EQ(win::writeStream(file.get(), at("data"), "tessel.check", record), 0) << errno;
        EXPECT_EQ(win::readStream(file.get(), at("data"), "tessel.check"), record);
    }
    EXPECT_EQ(contents(at("data")), "the data");
    EXPECT_EQ(win::factsOf(file.get())->size, 8U);
}

struct LongPathCase {
    const char* path;
    const wchar_t* expected;
};

class LongPaths : public ::testing::TestWithParam<LongPathCase> {};

TEST_P(LongPaths, AreAbsoluteResolvedAndPrefixed) {
    const auto made = win::longPath(GetParam().path);
    ASSERT_TRUE(made);
    EXPECT_EQ(*made, GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Forms, LongPaths,
                         ::testing::Values(LongPathCase{"C:\\a\\b", L"\\\\?\\C:\\a\\b"},
                                           LongPathCase{"C:/a/./x/../b", L"\\\\?\\C:\\a\\b"},
                                           LongPathCase{"\\\\server\\share\\f", L"\\\\?\\UNC\\server\\share\\f"},
                                           LongPathCase{"\\\\?\\C:\\as is\\.", L"\\\\?\\C:\\as is\\."}));

TEST(LongPaths, RelativePathsStartAtTheCurrentFolderAndBadBytesAreRefused) {
    const auto made = win::longPath("sub/name");
    ASSERT_TRUE(made);
    EXPECT_EQ(made->rfind(L"\\\\?\\", 0), 0U);
    EXPECT_EQ(made->substr(made->size() - 9), L"\\sub\\name");
    EXPECT_FALSE(win::longPath("bad\xFF"));
    EXPECT_EQ(errno, EILSEQ);
    EXPECT_EQ(win::utf8Of(L"Gr\u00FC\u00DF"), "Gr\xC3\xBC\xC3\x9F");
}

} // namespace
} // namespace tessel
