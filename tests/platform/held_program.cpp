// A program of the toolkit whose main thread gets held in a call that never returns, the way a
// library can hold it, while the texture step's temporary file exists. Prints "held" once it is.
//   held_program call   held in a plain blocking call
//   held_program box    held inside a tick while an error box is open
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "platform/files.h"
#include "platform/picture.h"
#include "platform/toolkit.h"

namespace {

[[noreturn]] void hold() {
    std::puts("held");
    std::fflush(stdout);
    for (;;) {
        ::pause();  // a close signal's handler runs and returns; the call goes on waiting
    }
}

struct Holder : tk::Form {
    tk::Timer ticker{*this, 50, true};
    Holder() {
        caption = "Held Program";
        ticker.Tick = [] { hold(); };
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 || (std::strcmp(argv[1], "call") != 0 && std::strcmp(argv[1], "box") != 0)) {
        std::fputs("usage: held_program call|box\n", stderr);
        return 2;
    }
    tk::init(nullptr);
    const tk::files::PrivateFolder drive("quorvid");
    tk::Image image{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 200)};
    if (drive.MkDir("quorvid") ||
        tk::SavePicture(tk::Picture::from_image(image), drive, "quorvid/zembrola.com")) {
        std::fputs("held_program: the temporary file could not be made\n", stderr);
        return 2;
    }
    if (std::strcmp(argv[1], "call") == 0) {
        hold();
    }
    Holder form;
    tk::Load(form);
    tk::MsgBox("Bir hata oldu.", tk::MB_OK, "Held Program Box");
    return 0;
}
