// The program's entry: the toolkit opens the display, runs Main, then serves the loop for as long
// as a form is loaded.
#include "host/EkranKoruYordam.h"
#include "platform/toolkit.h"

int main(int argc, char** argv) {
    tk::App::Title = EkranKoruYordam::kProductTitle;
    return tk::run(argc, argv, EkranKoruYordam::Main);
}
