// The registry reader and the password setting, over registry files written for each case. Each
// case reads in a child process of its own, so no reading can see another case's file.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "host/EkranKoruYordam.h"
#include "platform/win32.h"
#include "tests/host/host_test.h"

namespace {

using host_test::TempDir;
namespace ekr = EkranKoruYordam;

// Runs fn in a child whose ORVANTA_REGISTRY_FILE names file; returns what fn returned.
std::string in_child(const std::string& file, const std::function<std::string()>& fn) {
    // The pipe carries the child's answer back as bytes: the child writes its whole result and
    // exits, and the parent reads until end of file, so an empty answer arrives as zero bytes
    // rather than as a missing one.
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0) {
        ADD_FAILURE() << "pipe";
        return "<no pipe>";
    }
    // The environment variable is set only after the fork, in the child, so the test process keeps
    // its own environment and every case starts from it.
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipe_fds[0]);
        setenv("ORVANTA_REGISTRY_FILE", file.c_str(), 1);
        // The loop copes with short writes by advancing past what was written; a write that fails
        // or writes nothing ends the child with status 2, which the parent's exit check reports.
        const std::string out = fn();
        const char* p = out.data();
        std::size_t left = out.size();
        while (left > 0) {
            const ssize_t n = write(pipe_fds[1], p, left);
            if (n <= 0) {
                // _exit skips the atexit handlers and stream flushes copied from the test process,
                // so only the child's status and its pipe bytes leave the child.
                _exit(2);
            }
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        _exit(0);
    }
    // The parent must close its write end before reading: while any write end stays open, read
    // never returns 0, and the loop below would block forever.
    close(pipe_fds[1]);
    std::string result;
    char buffer[512];
    // The loop stops when read returns 0 at end of file, or a negative value on error; either way
    // the text read so far is kept.
    for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) {
        result.append(buffer, static_cast<std::size_t>(n));
    }
    close(pipe_fds[0]);
    int status = 0;
    // The child is reaped after its output is drained, so a result bigger than the pipe's buffer
    // cannot stall both processes; a crashed child fails the expectation but still returns its
    // partial text.
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reading child failed";
    return result;
}

void write_file(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// The letters cycle through the alphabet: positions 0, 26 and 52 are each 'a', so the text ends on
// a known letter at a known length.
const std::string kText254 = [] {
    std::string s;
    while (s.size() < 254) {
        s += static_cast<char>('a' + s.size() % 26);
    }
    return s;
}();

// The double words are written in hex: 000001c2 is 450 and 000003e8 is 1000, which the table
// expects back as "450" and "100". The lines end in CR LF, and the quotes inside "Words" are
// escaped.
const std::string kCases =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orvanta]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Orvanta\\Cases]\r\n"
    "\"One\"=\"1\"\r\n"
    "\"Zero\"=\"0\"\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Words\"=\"Ekran koruyucu \\\"şifre\\\"\"\r\n"
    "\"DwordOne\"=dword:00000001\r\n"
    "\"DwordZero\"=dword:00000000\r\n"
    "\"DwordSeven\"=dword:00000007\r\n"
    "\"Dword450\"=dword:000001c2\r\n"
    "\"DwordThousand\"=dword:000003e8\r\n"
    "\"DwordMax\"=dword:ffffffff\r\n"
    "\"Text254\"=\"" +
    kText254 +
    "\"\r\n"
    "\"Text255\"=\"" +
    kText254 +
    "z\"\r\n"
    "\"Binary\"=hex:41,42,43\r\n"
    "\"NoData\"=hex:\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Orvanta]\r\n"
    "\"Where\"=\"machine\"\r\n";

struct ValueCase {
    std::uint32_t root;
    std::string sub_key;
    std::string value_name;
    std::string text;
};
void PrintTo(const ValueCase& c, std::ostream* os) {
    *os << std::hex << c.root << std::dec << " " << c.sub_key << " " << c.value_name;
}

class ReadRegistryString : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ReadRegistryString, GivesTheValueAsTextOrTheEmptyText) {
    const ValueCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.file("registry.reg");
    write_file(file, kCases);
    // The arguments are copied into locals and compared after the call, so a reader that altered
    // them reports "<arguments changed>" instead of its text.
    const std::string text = in_child(file, [&] {
        const auto root = static_cast<std::int32_t>(c.root);
        const std::string sub_key = c.sub_key;
        const std::string value_name = c.value_name;
        std::string out = ekr::read_registry_string(root, sub_key, value_name);
        // The arguments come back unchanged.
        if (root != static_cast<std::int32_t>(c.root) || sub_key != c.sub_key ||
            value_name != c.value_name) {
            out = "<arguments changed>";
        }
        return out;
    });
    EXPECT_EQ(text, c.text) << c.sub_key << " " << c.value_name;
}

const std::string kKey = "Software\\Orvanta\\Cases";

// 0x80000001 is HKEY_CURRENT_USER and 0x80000002 is HKEY_LOCAL_MACHINE. The lower-case row expects
// keys and names to match regardless of case. A missing value or a missing key both give the empty
// text.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadRegistryString,
    ::testing::Values(
        ValueCase{0x80000001u, kKey, "One", "1"}, ValueCase{0x80000001u, kKey, "Zero", "0"},
        ValueCase{0x80000001u, kKey, "Empty", ""},
        ValueCase{0x80000001u, kKey, "Words", "Ekran koruyucu \"şifre\""},
        ValueCase{0x80000001u, "software\\ORVANTA\\cases", "one", "1"},
        ValueCase{0x80000001u, kKey, "Missing", ""},
        ValueCase{0x80000001u, "Software\\Orvanta\\Nope", "One", ""},
        // A double word comes back as its first three digits, at least three of them.
        ValueCase{0x80000001u, kKey, "DwordOne", "001"},
        ValueCase{0x80000001u, kKey, "DwordZero", "000"},
        ValueCase{0x80000001u, kKey, "DwordSeven", "007"},
        ValueCase{0x80000001u, kKey, "Dword450", "450"},
        ValueCase{0x80000001u, kKey, "DwordThousand", "100"},
        ValueCase{0x80000001u, kKey, "DwordMax", "429"},
        // 254 characters and their zero fill the 255-byte buffer; one more does not fit.
        ValueCase{0x80000001u, kKey, "Text254", kText254},
        ValueCase{0x80000001u, kKey, "Text255", ""},
        // Other types: the data bytes less the last one; no data at all is the empty text.
        ValueCase{0x80000001u, kKey, "Binary", "AB"}, ValueCase{0x80000001u, kKey, "NoData", ""},
        ValueCase{0x80000002u, "Software\\Orvanta", "Where", "machine"},
        ValueCase{0x80000001u, "Software\\Orvanta", "Where", ""},
        // Roots outside the seven predefined ones.
        ValueCase{0x80000007u, kKey, "One", ""}, ValueCase{0u, kKey, "One", ""},
        ValueCase{0x7FFFFFFFu, kKey, "One", ""}, ValueCase{0xFFFFFFFFu, kKey, "One", ""}));

// A key opened elsewhere answers the registry's own calls, but the reader refuses it as a root
// before it asks the registry anything.
TEST(ReadRegistryString, RefusesAKeyOpenedElsewhereAsRoot) {
    TempDir dir;
    const std::string file = dir.file("registry.reg");
    write_file(file, kCases);
    const std::string result = in_child(file, [] {
        HKEY opened = 0;
        if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orvanta", 0, KEY_READ, &opened) != 0) {
            return std::string("<cannot open>");
        }
        HKEY cases = 0;
        std::string direct = "<direct failed>";
        if (RegOpenKeyExA(opened, "Cases", 0, KEY_READ, &cases) == 0) {
            BYTE data[16] = {};
            DWORD length = sizeof data;
            DWORD type = 0;
            if (RegQueryValueExA(cases, "One", nullptr, &type, data, &length) == 0) {
                // The stored length counts the string's closing zero, so "1" is two bytes and
                // length - 1 keeps just the digit.
                direct = std::string(reinterpret_cast<char*>(data), length - 1);
            }
            RegCloseKey(cases);
        }
        // The open handle goes in as a root; the direct read gives "1" and the reader gives the
        // empty text, hence "1|".
        const auto root = static_cast<std::int32_t>(opened);
        const std::string through_reader = ekr::read_registry_string(root, "Cases", "One");
        RegCloseKey(opened);
        return direct + "|" + through_reader;
    });
    EXPECT_EQ(result, "1|");
}

struct ProtectedCase {
    std::string file_text;  // empty: no registry file at all
    bool is_protected;
};
void PrintTo(const ProtectedCase& c, std::ostream* os) {
    *os << ::testing::PrintToString(c.file_text);
}

class PasswordProtected : public ::testing::TestWithParam<ProtectedCase> {};

TEST_P(PasswordProtected, FollowsTheScreenSaveUsePasswordSetting) {
    const ProtectedCase& c = GetParam();
    TempDir dir;
    const std::string file = dir.file("registry.reg");
    // With an empty file_text nothing is written, so the child's variable names a path that does
    // not exist.
    if (!c.file_text.empty()) {
        write_file(file, c.file_text);
    }
    const std::string answer =
        in_child(file, [] { return std::string(ekr::password_protected() ? "yes" : "no"); });
    EXPECT_EQ(answer, c.is_protected ? "yes" : "no") << c.file_text;
}

// This builds the older REGEDIT4 header with LF line endings, unlike the CR LF version 5.00 text
// above, so both forms are read.
std::string desktop(const std::string& line) {
    return "REGEDIT4\n\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n" + line + "\n";
}

// The table counts a number other than zero as set, even with spaces around it as in " 2 ", and
// counts "yes", the empty text, a file with only another value, and no file at all as not set.
INSTANTIATE_TEST_SUITE_P(
    Table, PasswordProtected,
    ::testing::Values(ProtectedCase{desktop("\"ScreenSaveUsePassword\"=\"1\""), true},
                      ProtectedCase{desktop("\"ScreenSaveUsePassword\"=\"0\""), false},
                      ProtectedCase{desktop("\"ScreenSaveUsePassword\"=\"\""), false},
                      ProtectedCase{desktop("\"ScreenSaveUsePassword\"=dword:00000001"), true},
                      ProtectedCase{desktop("\"ScreenSaveUsePassword\"=dword:00000000"), false},
                      ProtectedCase{desktop("\"ScreenSaveUsePassword\"=\" 2 \""), true},
                      ProtectedCase{desktop("\"ScreenSaveUsePassword\"=\"yes\""), false},
                      ProtectedCase{desktop("\"ScreenSaveTimeOut\"=\"600\""), false},
                      ProtectedCase{"", false}));

}  // namespace
