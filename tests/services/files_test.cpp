#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "tests/services/support.h"

namespace {

using services_test::EnvGuard;
using services_test::read_file;
using services_test::TempDir;
using services_test::write_file;
namespace files = tk::files;

mode_t mode_of(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & (S_IFMT | 07777) : 0;
}

bool exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

TEST(PrivateRoot, PrefersRuntimeThenCacheThenHomeAndMakesItOwnerOnly) {
    TempDir dir;
    struct Case {
        const char* runtime;
        const char* cache;
        std::string want;
    };
    const std::string run = dir / "run", cache = dir / "cache", cache_slash = cache + "/";
    const std::string deep = dir / "a/b/cache";
    const Case cases[] = {
        {run.c_str(), cache.c_str(), run},      {"", cache.c_str(), cache},
        {"relative/run", cache.c_str(), cache},  // relative values are ignored
        {nullptr, cache_slash.c_str(), cache},  {nullptr, nullptr, dir / "home/.cache"},
        {nullptr, deep.c_str(), deep},  // missing parents are made too
    };
    ASSERT_EQ(::mkdir((dir / "home").c_str(), 0700), 0);
    for (const auto& c : cases) {
        EnvGuard env;
        env.set("XDG_RUNTIME_DIR", c.runtime);
        env.set("XDG_CACHE_HOME", c.cache);
        env.set("HOME", (dir / "home").c_str());
        EXPECT_EQ(files::private_root(), c.want);
        EXPECT_EQ(mode_of(c.want), S_IFDIR | 0700u) << c.want;
        ::rmdir(c.want.c_str());
    }
}

TEST(Files, KillRemovesALinkButNotItsTarget) {
    TempDir dir;
    write_file(dir / "target", "data");
    ASSERT_EQ(::symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    EXPECT_FALSE(files::Kill(dir / "link"));
    EXPECT_FALSE(exists(dir / "link"));
    EXPECT_EQ(read_file(dir / "target"), "data");
    EXPECT_EQ(files::Kill(dir / "link"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(files::Kill(dir / "target"));
    EXPECT_FALSE(exists(dir / "target"));
}

TEST(Files, FoldersAreMadeOwnerOnlyAndRemovedOnlyWhenEmpty) {
    TempDir dir;
    const std::string folder = dir / "quorvid";
    EXPECT_FALSE(files::MkDir(folder));
    EXPECT_EQ(mode_of(folder), S_IFDIR | 0700u);
    EXPECT_EQ(files::MkDir(folder), std::errc::file_exists);
    write_file(folder + "/other", "x");
    EXPECT_TRUE(files::RmDir(folder));
    EXPECT_TRUE(exists(folder + "/other"));
    ASSERT_FALSE(files::Kill(folder + "/other"));
    EXPECT_FALSE(files::RmDir(folder));
    EXPECT_FALSE(exists(folder));
    EXPECT_EQ(files::RmDir(folder), std::errc::no_such_file_or_directory);
}

TEST(Files, FileCopyReplacesTheTarget) {
    TempDir dir;
    std::string big(300000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) {
        big[i] = static_cast<char>(i * 31 % 251);
    }
    write_file(dir / "view.exe", big);
    ::chmod((dir / "view.exe").c_str(), 0755);
    write_file(dir / "view.scr", std::string(500000, 'o'));
    EXPECT_FALSE(files::FileCopy(dir / "view.exe", dir / "view.scr"));
    EXPECT_EQ(read_file(dir / "view.scr"), big);
    EXPECT_FALSE(files::FileCopy(dir / "view.exe", dir / "fresh.scr"));
    EXPECT_EQ(read_file(dir / "fresh.scr"), big);
    EXPECT_EQ(mode_of(dir / "fresh.scr") & 0100, 0100u);  // still a program
}

TEST(Files, FileCopyFailsOnAMissingSourceAndLeavesTheTargetAlone) {
    TempDir dir;
    write_file(dir / "view.scr", "old");
    EXPECT_EQ(files::FileCopy(dir / "missing.exe", dir / "view.scr"),
              std::errc::no_such_file_or_directory);
    EXPECT_EQ(read_file(dir / "view.scr"), "old");
    EXPECT_FALSE(exists(dir / "new.scr"));
    EXPECT_TRUE(files::FileCopy(dir / "missing.exe", dir / "new.scr"));
    EXPECT_FALSE(exists(dir / "new.scr"));
    write_file(dir / "a", "abc");
    EXPECT_TRUE(files::FileCopy(dir / "a", dir / "no/such/folder/b"));
}

TEST(Files, FileCopyOntoItselfKeepsTheBytes) {
    TempDir dir;
    write_file(dir / "a", "abc");
    ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "alias").c_str()), 0);
    files::FileCopy(dir / "a", dir / "alias");
    EXPECT_EQ(read_file(dir / "a"), "abc");
}

TEST(Files, BinaryReaderReadsInSequenceAndShortAtTheEnd) {
    TempDir dir;
    write_file(dir / "f", "0123456789");
    files::BinaryReader reader;
    EXPECT_FALSE(reader.is_open());
    ASSERT_FALSE(reader.open(dir / "f"));
    EXPECT_TRUE(reader.is_open());
    char buf[8] = {};
    EXPECT_EQ(reader.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "0123");
    EXPECT_EQ(reader.read(buf, 4), 4u);
    EXPECT_EQ(std::string(buf, 4), "4567");
    EXPECT_EQ(reader.read(buf, 8), 2u);
    EXPECT_EQ(std::string(buf, 2), "89");
    EXPECT_EQ(reader.read(buf, 8), 0u);
    reader.close();
    EXPECT_FALSE(reader.is_open());
    EXPECT_EQ(reader.read(buf, 8), 0u);
    EXPECT_EQ(reader.open(dir / "missing"), std::errc::no_such_file_or_directory);
    EXPECT_FALSE(reader.is_open());
}

}  // namespace
