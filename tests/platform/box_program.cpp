// A program of the toolkit that shows one error box and ends with status 0 once it is closed.
//   box_program text title
#include <cstdio>

#include "platform/toolkit.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: box_program text title\n", stderr);
        return 2;
    }
    tk::init(nullptr);
    tk::MsgBox(argv[1], tk::MB_ICONERROR, argv[2]);
    return 0;
}
