// The screen-saver password, kept only as a salted slow hash (libsodium crypto_pwhash_str) in a
// per-user file of mode 0600. Pure functions of a path, so they are tested without a display.
// Not for viewer/ or host/.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <system_error>

namespace tk::password {

// $ORVANTA_PASSWORD_FILE, else $XDG_CONFIG_HOME/orvanta/password, else
// ~/.config/orvanta/password; empty when no home folder is known.
std::string password_file();

// What the password file holds: nothing (no file, or an empty one), a password hash, or
// something that cannot be read as one (other bytes, a folder, a file it may not read).
enum class Stored { none, hash, unreadable };
Stored stored(const std::string& path);

// True when a password is set: the file exists and is not empty. A file that cannot be read
// counts as set, so a damaged store never lets the check through.
bool has_password(const std::string& path);

// True when a password is set and this is it.
bool check_password(const std::string& path, std::string_view password);

// Stores the hash of password, replacing the file atomically; an empty password removes the file
// ("no password"). Temporary files that earlier writes left beside it when they were cut short
// go too, once they are a minute old and no write holds them.
std::error_code set_password(const std::string& path, std::string_view password);

// Typed secret text (UTF-8) in storage of its own that is wiped when cleared or destroyed; never
// copied.
class Secret {
  public:
    static constexpr std::size_t kCapacity = 256;

    Secret() = default;
    ~Secret() { clear(); }
    Secret(const Secret&) = delete;
    Secret& operator=(const Secret&) = delete;

    // Adds text at the end; false (and nothing added) when it would not fit.
    bool append(std::string_view utf8);
    // Removes the last character (all bytes of it).
    void pop_character();
    void clear();

    std::string_view view() const { return {bytes_.data(), size_}; }
    bool empty() const { return size_ == 0; }
    std::size_t characters() const;  // what the masked field shows, one mark each
    bool same_as(const Secret& other) const;

  private:
    std::array<char, kCapacity> bytes_{};
    std::size_t size_ = 0;
};

}  // namespace tk::password
