// A program of the toolkit whose main thread gets held in a call that never returns, the way a
// library can hold it, while the texture step's temporary file exists. Prints "held" once it is.
//   held_program call    held in a plain blocking call
//   held_program box     held inside a tick while an error box is open
//   held_program taken   held after its file could not be made: another copy's file had the name
//   held_program write   held inside work that the deadline waits for, which ends 3 s after the
//                        close signal came and prints "written"
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/close_signal.h"
#include "platform/files.h"
#include "platform/picture.h"
#include "platform/toolkit.h"

namespace {

void say(const char* line) {
    std::puts(line);
    std::fflush(stdout);
}

[[noreturn]] void hold() {
    say("held");
    for (;;) {
        ::pause();  // a close signal's handler runs and returns; the call goes on waiting
    }
}

// Work that outlasts the deadline: it waits for the close signal, then three seconds more.
void write_past_the_deadline() {
    const tk::close_signal::Hold hold;
    say("held");
    while (!tk::close_signal::take()) {
        ::pause();
    }
    timespec left{3, 0};
    while (::nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
    say("written");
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
    const char* const modes[] = {"call", "box", "taken", "write"};
    const char* mode = argc == 2 ? argv[1] : "";
    if (std::none_of(std::begin(modes), std::end(modes),
                     [&](const char* m) { return std::strcmp(m, mode) == 0; })) {
        std::fputs("usage: held_program call|box|taken|write\n", stderr);
        return 2;
    }
    tk::init(nullptr);
    const tk::files::PrivateFolder drive("quorvid");
    tk::Image image{4, 2, std::vector<std::uint8_t>(4 * 2 * 3, 200)};
    const std::error_code folder = drive.MkDir("quorvid");
    const std::error_code file =
        tk::SavePicture(tk::Picture::from_image(image), drive, "quorvid/zembrola.com");
    const bool made = !folder && !file;
    if (made == (std::strcmp(mode, "taken") == 0)) {
        std::fputs(made ? "held_program: the temporary file was made over another copy's\n"
                        : "held_program: the temporary file could not be made\n",
                   stderr);
        return 2;
    }
    if (std::strcmp(mode, "write") == 0) {
        write_past_the_deadline();
        hold();
    }
    if (std::strcmp(mode, "box") != 0) {
        hold();
    }
    Holder form;
    tk::Load(form);
    tk::MsgBox("Bir hata oldu.", tk::MB_OK, "Held Program Box");
    return 0;
}
