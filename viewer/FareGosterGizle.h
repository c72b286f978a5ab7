// Hiding and showing the pointer; the system keeps a count, so each hide needs its own show.
#pragma once

namespace FareGösterGizle {

void hide_cursor();
void show_cursor();

}  // namespace FareGösterGizle
