// Close requests from the system: SIGTERM, SIGHUP and SIGINT. The loop hears of one on its next
// pass and asks the forms to close. One that it has not carried out within two seconds (the main
// thread held inside a library) ends the program anyway: the texture step's temporary file and
// folders go first, then the process, with the status its ordinary end would give.
// Not for viewer/ or host/.
#pragma once

namespace tk::close_signal {

// How long a close request may wait for the loop.
inline constexpr unsigned kDeadlineSeconds = 2;

// The handlers and the pipe that wakes the loop's poll(), and those signals unblocked, as a
// launcher's blocked mask outlives exec; once, before anything else the program does.
void install();
// The pipe's end for poll(), -1 when there is none; empty it once poll() finds it readable.
int wake_fd();
void empty_wake_pipe();
// Whether a close signal came since the last call: cheap enough for every pass of the loop.
bool take();
// The loop has asked every form to close: the deadline is off.
void answered();

// The status the program ends with should the deadline end it now; the previous one comes back.
int set_status_on_deadline(int status);

// While one lives the deadline waits, for work that must not be cut off half done (a confirmed
// password write) and for the records of what the deadline removes. A deadline that fell due
// meanwhile ends the program as the last one goes. Hold nothing that may wait on the X server.
class Hold {
  public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;
};

}  // namespace tk::close_signal
