/*
 * Checks the Win32-style registry calls RegOpenKeyExA, RegQueryValueExA and RegCloseKey against a
 * REGEDIT text file that each test writes and points ORVANTA_REGISTRY_FILE at. The Registry
 * fixture owns a temporary folder and an environment guard, so every test starts from its own file
 * and leaves the variable as it found it. The tests cover how values and key sections are parsed
 * and matched, the size-and-buffer rules of a query, which handles are accepted, how open keys
 * keep what they read, and the limits on access and handles. They also check that a malformed or
 * missing file reads as empty, where the file is looked for, and that `tk::registry::parse`
 * survives damaged input.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/registry_file.h"
#include "platform/win32.h"
#include "tests/services/support.h"

namespace {

using services_test::EnvGuard;
using services_test::TempDir;
using services_test::write_file;

// One file that exercises most of the syntax: a comment line, escaped quotes and backslashes,
// short and full dword digits, the default value `@`, an empty string, a non-ASCII name, a hex
// line continued with a trailing backslash, `hex(2)`, a value set and then deleted with `=-`, a
// second root, a deleted key section followed by values, and the short root name HKCU.
const char* const kGoodFile =
    "REGEDIT4\n"
    "\n"
    "; settings of the tests\n"
    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n"
    "\"ScreenSaveUsePassword\"=\"1\"\n"
    "\"Quoted\"=\"say \\\"hi\\\" C:\\\\dir\"\n"
    "\"Dword\"=dword:0000002a\n"
    "\"Big\"=dword:FFFFFFFF\n"
    "@=\"default\"\n"
    "\"Empty\"=\"\"\n"
    "\"T\xfc"
    "rk\xe7"
    "e\"=\"\xc3\xa7\xc4\xb1\"\n"
    "\"Bin\"=hex:01,02,\\\n"
    "  03\n"
    "\"Expand\"=hex(2):41,00\n"
    "\"Removed\"=\"x\"\n"
    "\"Removed\"=-\n"
    "\n"
    "[HKEY_LOCAL_MACHINE\\Software\\Orvanta]\n"
    "\"x\"=\"y\"\n"
    "\n"
    "[-HKEY_CURRENT_USER\\Gone]\n"
    "\"a\"=\"b\"\n"
    "[HKCU\\Short]\n"
    "\"s\"=dword:7\n";

// One fixture file for the whole test, named by ORVANTA_REGISTRY_FILE.
class Registry : public ::testing::Test {
  protected:
    // Rewrites the same path on each call, so a later call replaces what the file held; the
    // variable is restored when env_ is destroyed.
    void use(const std::string& text) {
        write_file(dir_ / "registry.reg", text);
        env_.set("ORVANTA_REGISTRY_FILE", (dir_ / "registry.reg").c_str());
    }
    TempDir dir_;
    EnvGuard env_;
};

// One expected lookup: query_rc is only checked when open_rc is success, and type and data only
// when query_rc is success as well.
struct Query {
    HKEY root;
    const char* key;
    const char* value;
    LONG open_rc;
    LONG query_rc;
    DWORD type;
    std::string data;
};

// Registry strings carry their terminating NUL, so sz("1") is the two bytes '1' and 0, and sz("")
// is one zero byte.
std::string sz(const std::string& text) {
    return text + std::string(1, '\0');
}

// The rows show that key and value names match without regard to case, that a null and an empty
// value name both read `@`, and that "Bin" joins its continued line into 01 02 03 as type 3
// (REG_BINARY). They also show that a value deleted by `=-` and a key under a `[-...]` section are
// absent, and that "Control Panel" opens as a parent but holds no values of its own. An empty or
// null subkey opens the root itself, and HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER never share
// keys.
const Query kQueries[] = {
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "ScreenSaveUsePassword", 0, 0, REG_SZ, sz("1")},
    {HKEY_CURRENT_USER, "control panel\\DESKTOP", "screensaveusepassword", 0, 0, REG_SZ, sz("1")},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Quoted", 0, 0, REG_SZ, sz("say \"hi\" C:\\dir")},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Dword", 0, 0, REG_DWORD,
     std::string("\x2a\0\0\0", 4)},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Big", 0, 0, REG_DWORD, "\xff\xff\xff\xff"},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", nullptr, 0, 0, REG_SZ, sz("default")},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "", 0, 0, REG_SZ, sz("default")},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Empty", 0, 0, REG_SZ, sz("")},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop",
     "t\xfc"
     "RK\xe7"
     "E",
     0, 0, REG_SZ, sz("\xc3\xa7\xc4\xb1")},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Bin", 0, 0, 3, "\x01\x02\x03"},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Expand", 0, 0, 2, std::string("A\0", 2)},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Removed", 0, ERROR_FILE_NOT_FOUND, 0, ""},
    {HKEY_CURRENT_USER, "Control Panel\\Desktop", "Missing", 0, ERROR_FILE_NOT_FOUND, 0, ""},
    {HKEY_CURRENT_USER, "Control Panel", "ScreenSaveUsePassword", 0, ERROR_FILE_NOT_FOUND, 0, ""},
    {HKEY_CURRENT_USER, "Control Panel\\Nope", "x", ERROR_FILE_NOT_FOUND, 0, 0, ""},
    {HKEY_LOCAL_MACHINE, "Software\\Orvanta", "x", 0, 0, REG_SZ, sz("y")},
    {HKEY_CURRENT_USER, "Software\\Orvanta", "x", ERROR_FILE_NOT_FOUND, 0, 0, ""},
    {HKEY_LOCAL_MACHINE, "Control Panel\\Desktop", "Dword", ERROR_FILE_NOT_FOUND, 0, 0, ""},
    {HKEY_CURRENT_USER, "Gone", "a", ERROR_FILE_NOT_FOUND, 0, 0, ""},
    {HKEY_CURRENT_USER, "Short", "s", 0, 0, REG_DWORD, std::string("\x07\0\0\0", 4)},
    {HKEY_CURRENT_USER, "", "x", 0, ERROR_FILE_NOT_FOUND, 0, ""},
    {HKEY_DYN_DATA, nullptr, "x", 0, ERROR_FILE_NOT_FOUND, 0, ""},
};

TEST_F(Registry, ValuesOfAWellFormedFile) {
    use(kGoodFile);
    for (const auto& q : kQueries) {
        SCOPED_TRACE(std::string(q.key ? q.key : "(null)") + " / " +
                     (q.value ? q.value : "(null)"));
        // A nonzero start value proves that a failed open writes 0 to the out handle rather than
        // leaving it alone.
        HKEY key = 12345;
        ASSERT_EQ(RegOpenKeyExA(q.root, q.key, 0, KEY_READ, &key), q.open_rc);
        if (q.open_rc != ERROR_SUCCESS) {
            EXPECT_EQ(key, 0u);
            continue;
        }
        DWORD type = 99;
        BYTE buffer[255];
        // Filling with 0x20 makes any byte written past the reported length show up in the check
        // below.
        std::fill(std::begin(buffer), std::end(buffer), 0x20);
        DWORD length = sizeof buffer;
        EXPECT_EQ(RegQueryValueExA(key, q.value, nullptr, &type, buffer, &length), q.query_rc);
        if (q.query_rc == ERROR_SUCCESS) {
            EXPECT_EQ(type, q.type);
            EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), q.data);
            EXPECT_EQ(buffer[length], 0x20) << "nothing written past the data";
        }
        EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    }
}

// The value is read despite a UTF-8 byte order mark, the version 5.00 header and CRLF line ends;
// the query passes a null type pointer, which is accepted.
TEST_F(Registry, FiveDotZeroHeaderWithByteOrderMarkAndCrLf) {
    use("\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n\r\n"
        "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\r\n\"ScreenSaveUsePassword\"=\"0\"\r\n");
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), 0);
    char buffer[8];
    DWORD length = sizeof buffer;
    ASSERT_EQ(RegQueryValueExA(key, "ScreenSaveUsePassword", nullptr, nullptr,
                               reinterpret_cast<BYTE*>(buffer), &length),
              0);
    EXPECT_EQ(std::string(buffer, length), sz("0"));
    RegCloseKey(key);
}

// "One" needs 2 bytes with its NUL, "T254" needs exactly 255 and "T255" needs 256, one more than
// the 255 given. On ERROR_MORE_DATA the needed size is still stored in length, and a null buffer
// with any given length reports that size with success.
TEST_F(Registry, BufferSizes) {
    const std::string t254(254, 'a'), t255(255, 'b');
    use("REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"One\"=\"1\"\n\"T254\"=\"" + t254 +
        "\"\n\"T255\"=\"" + t255 + "\"\n\"D\"=dword:00000001\n");
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key), 0);
    struct Case {
        const char* name;
        DWORD given;
        bool with_buffer;
        LONG rc;
        DWORD length_after;
    };
    const Case cases[] = {
        {"One", 1, true, ERROR_MORE_DATA, 2},    {"One", 2, true, ERROR_SUCCESS, 2},
        {"One", 0, false, ERROR_SUCCESS, 2},     {"One", 0, true, ERROR_MORE_DATA, 2},
        {"T254", 255, true, ERROR_SUCCESS, 255}, {"T255", 255, true, ERROR_MORE_DATA, 256},
        {"D", 3, true, ERROR_MORE_DATA, 4},      {"D", 4, true, ERROR_SUCCESS, 4},
        {"D", 0, false, ERROR_SUCCESS, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " given " + std::to_string(c.given));
        std::vector<BYTE> buffer(300, 0x20);
        DWORD length = c.given;
        DWORD type = 0;
        EXPECT_EQ(RegQueryValueExA(key, c.name, nullptr, &type,
                                   c.with_buffer ? buffer.data() : nullptr, &length),
                  c.rc);
        EXPECT_EQ(length, c.length_after);
        // The type is reported even when the data does not fit.
        EXPECT_EQ(type, std::string(c.name) == "D" ? REG_DWORD : REG_SZ);
        if (c.rc == ERROR_MORE_DATA || !c.with_buffer) {
            EXPECT_EQ(buffer, std::vector<BYTE>(300, 0x20)) << "a short buffer stays untouched";
        }
    }
    RegCloseKey(key);
}

// Handles that open never returned, including zero and all bits set, fail with
// ERROR_INVALID_HANDLE in each of the three calls, and a failed open still zeroes the out handle.
TEST_F(Registry, BadHandles) {
    use(kGoodFile);
    DWORD length = 0;
    for (HKEY bad : {HKEY{0x80000007u}, HKEY{0}, HKEY{0x1000}, HKEY{0x1001}, ~HKEY{0}}) {
        SCOPED_TRACE(bad);
        HKEY key = 1;
        EXPECT_EQ(RegOpenKeyExA(bad, "Control Panel", 0, KEY_READ, &key), ERROR_INVALID_HANDLE);
        EXPECT_EQ(key, 0u);
        EXPECT_EQ(RegQueryValueExA(bad, "x", nullptr, nullptr, nullptr, &length),
                  ERROR_INVALID_HANDLE);
        EXPECT_EQ(RegCloseKey(bad), ERROR_INVALID_HANDLE);
    }
    HKEY key = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &key), 0);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // A closed handle stops working at once, while closing a predefined root such as
    // HKEY_CURRENT_USER succeeds and leaves it usable.
    EXPECT_EQ(RegCloseKey(key), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegQueryValueExA(key, "x", nullptr, nullptr, nullptr, &length), ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
}

// A key opened from another open key gets its own handle, and both keep the contents read at their
// open; only a fresh open rereads the file.
TEST_F(Registry, OpenedKeysOpenTheirSubKeysAndKeepTheirSnapshot) {
    use(kGoodFile);
    HKEY panel = 0, desktop = 0;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &panel), 0);
    ASSERT_EQ(RegOpenKeyExA(panel, "Desktop", 0, KEY_READ, &desktop), 0);
    EXPECT_NE(panel, desktop);
    use("REGEDIT4\n");  // the file changes under the open keys
    DWORD length = 0;
    EXPECT_EQ(RegQueryValueExA(desktop, "Dword", nullptr, nullptr, nullptr, &length), 0);
    EXPECT_EQ(length, 4u);
    HKEY again = 0;
    // The rewritten file holds only a header, so "Control Panel" no longer exists for new opens.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &again),
              ERROR_FILE_NOT_FOUND);
    RegCloseKey(desktop);
    RegCloseKey(panel);
}

// Opening for write is refused and a null out pointer fails. Repeated opens must stop somewhere
// between 8 and 9999 handles, and closing them frees their slots so that an open works again
// afterwards.
TEST_F(Registry, IsReadOnlyAndItsHandleTableHasAnEnd) {
    use(kGoodFile);
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, 0x20006 /* KEY_WRITE */, &key),
              ERROR_ACCESS_DENIED);
    EXPECT_NE(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, nullptr),
              ERROR_SUCCESS);
    std::vector<HKEY> keys;
    LONG rc = ERROR_SUCCESS;
    while (keys.size() < 10000) {
        rc = RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &key);
        if (rc != ERROR_SUCCESS) {
            break;
        }
        keys.push_back(key);
    }
    EXPECT_NE(rc, ERROR_SUCCESS);
    EXPECT_GE(keys.size(), 8u);
    EXPECT_LT(keys.size(), 10000u);
    for (HKEY k : keys) {
        EXPECT_EQ(RegCloseKey(k), ERROR_SUCCESS);
    }
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
}

// Each text is rejected as a whole because of one bad part: it is empty, has a wrong or missing
// header, stray text, a value before any key, an unterminated string, text after the closing
// quote, an unknown root, or an unclosed bracket. Other texts have bad or over-long dword digits,
// a bad hex digit or hex type, an unknown value type, a name with no `=`, UTF-16 or non-text
// bytes. The fourth shows that a good line after a bad one is not kept either.
const char* const kMalformed[] = {
    "",
    "REGEDIT5\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=dword:1\n",
    "[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=dword:1\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\nhello there\n\"Dword\"=dword:1\n",
    "REGEDIT4\n\"Dword\"=dword:1\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=\"unterminated\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=\"a\"b\"\n",
    "REGEDIT4\n[HKEY_NOWHERE\\Control Panel\\Desktop]\n\"Dword\"=dword:1\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop\n\"Dword\"=dword:1\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=dword:xyz\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=dword:123456789\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=hex:1,2g\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=hex(:01\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"=sz:1\n",
    "REGEDIT4\n[HKEY_CURRENT_USER\\Control Panel\\Desktop]\n\"Dword\"\n",
    "\xff\xfeW\0i\0n\0d\0o\0w\0s\0",  // UTF-16 is not read
    "\x7f"
    "ELF\x02\x01\x01\0\0\0\0",
};

// A malformed file leaves no keys, yet opening a root with a null subkey still succeeds, and the
// root holds no values.
TEST_F(Registry, MalformedFilesReadAsEmpty) {
    for (const char* text : kMalformed) {
        SCOPED_TRACE(text);
        use(text);
        HKEY key = 0;
        EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key),
                  ERROR_FILE_NOT_FOUND);
        // The roots are there even then.
        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD length = 0;
        EXPECT_EQ(RegQueryValueExA(key, "Dword", nullptr, nullptr, nullptr, &length),
                  ERROR_FILE_NOT_FOUND);
        RegCloseKey(key);
    }
}

// The variable names a file that was never written, and this reads like an empty registry rather
// than failing differently.
TEST_F(Registry, AMissingFileReadsAsEmpty) {
    env_.set("ORVANTA_REGISTRY_FILE", (dir_ / "absent.reg").c_str());
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

// The complete file must parse. Every prefix, including the whole file, and every copy with one
// byte changed is parsed with the result ignored, so the test asserts only that parsing returns at
// all.
TEST(RegistryFile, EveryPrefixAndByteChangeOfAGoodFileIsReadWithoutHarm) {
    const std::string good = kGoodFile;
    ASSERT_TRUE(tk::registry::parse(good));
    for (std::size_t n = 0; n <= good.size(); ++n) {
        (void)tk::registry::parse(std::string_view(good).substr(0, n));
        std::string bad = good;
        if (n < bad.size()) {
            // Backslashes and quotes alternate because those two characters start escapes and end
            // strings, the parts most easily thrown off.
            bad[n] = n % 2 ? '\\' : '"';
            (void)tk::registry::parse(bad);
        }
    }
}

// With ORVANTA_REGISTRY_FILE unset, the file is looked for under XDG_CONFIG_HOME first and under
// HOME/.config without it. The settings are read again on each open, as the change at the end
// shows.
TEST(RegistryFile, FileLocationFollowsTheSettings) {
    TempDir dir;
    EnvGuard env;
    env.set("ORVANTA_REGISTRY_FILE", nullptr);
    env.set("XDG_CONFIG_HOME", (dir / "config").c_str());
    env.set("HOME", (dir / "home").c_str());
    std::filesystem::create_directories(dir / "config/orvanta");
    std::filesystem::create_directories(dir / "home/.config/orvanta");
    write_file(dir / "config/orvanta/registry.reg", "REGEDIT4\n[HKEY_CURRENT_USER\\FromXdg]\n");
    write_file(dir / "home/.config/orvanta/registry.reg",
               "REGEDIT4\n[HKEY_CURRENT_USER\\FromHome]\n");
    HKEY key = 0;
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "FromXdg", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
    env.set("XDG_CONFIG_HOME", nullptr);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "FromHome", 0, KEY_READ, &key), 0);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "FromXdg", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

}  // namespace
