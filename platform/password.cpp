// The screen-saver password provider: PwdChangePasswordA and VerifyScreenSavePwd over the hash
// store, asking through the password dialog. The password itself is never logged or shown.
#include <strings.h>

#include <string>
#include <vector>

#include "platform/close_signal.h"
#include "platform/password_dialog.h"
#include "platform/password_store.h"
#include "platform/win32.h"

namespace {

using tk::password::Field;
using tk::password::Secret;
using tk::password::Verdict;

const char* const kTitle = "Orvanta Ekran Koruyucusu - Parola";

}  // namespace

DWORD PwdChangePasswordA(const char* provider, HWND owner, DWORD /*reserved1*/,
                         DWORD /*reserved2*/) {
    // The one provider there is.
    if (provider == nullptr || strcasecmp(provider, "SCRSAVE") != 0) {
        return FALSE;
    }
    const std::string path = tk::password::password_file();
    if (path.empty()) {
        return FALSE;
    }
    Secret old_password, new_password, repeated;
    const Field old_field{"Eski parola:", &old_password};
    bool asks_old = tk::password::has_password(path);
    std::vector<Field> fields;
    if (asks_old) {
        fields.push_back(old_field);
    }
    fields.push_back({"Yeni parola:", &new_password});
    fields.push_back({"Yeni parola (tekrar):", &repeated});

    // The first of the two new-password fields.
    const auto first_new = [&] { return asks_old ? 1 : 0; };
    bool changed = false;
    // A password file that cannot be read, a wrong old password or two different new ones change
    // nothing and leave the dialog open.
    const auto accept = [&]() -> Verdict {
        const tk::password::Stored now = tk::password::stored(path);
        // No password could ever be right for a file that holds no hash: say so, not "wrong".
        if (now == tk::password::Stored::unreadable) {
            old_password.clear();
            return {false, "Parola dosyası okunamıyor ya da bozuk: " + path, 0};
        }
        // Another copy's dialog may have set or removed the password since this one opened: what
        // is stored now decides whether the old one is needed.
        const bool has_old = now == tk::password::Stored::hash;
        if (has_old && !asks_old) {
            asks_old = true;
            fields.insert(fields.begin(), old_field);
            return {false, "Bu arada bir parola belirlendi; önce eski parolayı girin.", 0, fields};
        }
        if (has_old && !tk::password::check_password(path, old_password.view())) {
            old_password.clear();
            return {false, "Eski parola yanlış.", 0};
        }
        if (!new_password.same_as(repeated)) {
            new_password.clear();
            repeated.clear();
            return {false, "Yeni parolalar aynı değil.", first_new()};
        }
        // A confirmed change is written to the end, rename and folder sync, before a close
        // signal's deadline may end the program.
        std::error_code err;
        {
            const tk::close_signal::Hold hold;
            err = tk::password::set_password(path, new_password.view());
        }
        if (err) {
            return {false, "Parola kaydedilemedi.", first_new()};
        }
        changed = true;
        return {true, {}, 0};
    };
    tk::password::run_dialog(owner, kTitle, fields, accept);
    return changed ? TRUE : FALSE;
}

BOOL VerifyScreenSavePwd(HWND owner) {
    const std::string path = tk::password::password_file();
    if (!tk::password::has_password(path)) {
        return TRUE;
    }
    Secret typed;
    const Field fields[] = {{"Parola:", &typed}};
    // A wrong password is said and may be tried again, until it is right or the user cancels.
    const auto accept = [&]() -> Verdict {
        if (tk::password::check_password(path, typed.view())) {
            return {true, {}, 0};
        }
        typed.clear();
        return {false, "Parola yanlış.", 0};
    };
    return tk::password::run_dialog(owner, kTitle, fields, accept) ? TRUE : FALSE;
}
