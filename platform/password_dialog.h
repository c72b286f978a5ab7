// The password dialog window: masked fields, a line for a message, OK ("Tamam") and Cancel
// ("İptal"). Modal through the toolkit's loop. Not for viewer/ or host/.
#pragma once

#include <functional>
#include <span>
#include <string>
#include <vector>

#include "platform/password_store.h"
#include "platform/win32.h"

namespace tk::password {

struct Field {
    const char* label;  // UTF-8
    Secret* text;
};

// What the provider makes of the fields when OK is chosen.
struct Verdict {
    bool close = false;
    std::string message;  // shown in the dialog when it stays open
    int focus = 0;        // the field that gets the focus then
    // When not empty, the fields the dialog shows from then on, laid out anew.
    std::vector<Field> fields = {};
};

// Shows the dialog (transient for owner when owner is a window) and runs the loop until it
// closes. Returns true when accept() closed it, false on Cancel, Esc or a close request, and
// false at once when there is no display. The fields are copied as it opens; later ones come
// with a verdict.
bool run_dialog(HWND owner, const std::string& title, std::span<const Field> fields,
                const std::function<Verdict()>& accept);

// The text an X key symbol types (UTF-8), empty for keys that type nothing.
std::string keysym_text(unsigned long keysym);

}  // namespace tk::password
