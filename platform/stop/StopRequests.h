#pragma once
// Stop requests: SIGINT and SIGTERM (Ctrl+C, the session's logout). They
// are taken by a thread of this unit, which notes the request, interrupts
// what the watched work is running (the statements of the open
// connections) and runs the program's handler. Everything else (closing the
// connections, the client library's shutdown) happens on the main thread,
// which ends the program in order. When that orderly end has not come
// within the grace period of the request (the main thread waits on
// something outside the database, or on a server that no longer answers),
// a thread of this unit ends the process itself with the stop status: the
// folders are then as after a kill at that moment, and the database rolls
// back what was not committed.
//
// A process job below the database layer and the output folder's files:
// it knows neither the client library nor the connections nor the files.
#include <chrono>
#include <functional>

namespace platform::stop {

// Called first thing in main, before any other thread exists: blocks both
// signals (every thread started later inherits that) and takes them on a
// thread of its own. False (and a line on stderr) when the signals cannot be
// watched; they then keep their usual effect. (A program started from here
// would inherit them blocked: the module starts none.)
bool watchStopRequests();

// True once a stop request has come. From then on the database layer
// connects no more, and every failure of a database call, and every read of a further
// row, raises platform::StopRequested (silent); work that goes on without the
// database (writing rows already read) checks it to end in time.
bool stopRequested();

// Runs once after a stop request, on the watching thread (at once when the
// request came before it was set): it may only hand the program's end to
// the main thread (a queued call). What it throws is written to stderr and
// goes no further. One handler for the process; an empty one removes it,
// waiting for a handler that is running.
void setSignalShutdownHandler(std::function<void()> handler);

// Waits until the watching thread has taken a stop request: noted it,
// interrupted the watched work and run the program's handler (which hands
// the program's end to the main thread). For a program that raises a
// request itself and must not go on before it is taken (a process test's
// driver that stops its own run at a chosen moment); without a request, or
// without watchStopRequests(), it waits for good.
void waitUntilRequestTaken();

// How long after a stop request the program has to end in order before the
// process is ended for it.
inline constexpr std::chrono::milliseconds kStopGracePeriod{5000};

// How long, once the grace period is over, the end waits for the holds.
inline constexpr std::chrono::milliseconds kStopHoldWait{5000};

// The exit status of a process ended for a stop request (1 unless set):
// the program keeps it equal to the status its orderly end would give.
void setStopStatus(int status);

// The orderly end has come (the client library is shut down): a stop
// request no longer ends the process from outside. Called by
// the database layer's shutdownClient().
void endedInOrder();

// While one exists, the process is not ended for a stop request: for a
// short piece of work that should not be cut short (the renames of a pair
// of files going in place together, with the exit status that says so).
// The end waits for it up to kStopHoldWait only: work that does not return
// by then (a file system that no longer answers) is cut short, which the
// work must make safe (the pair's record does). Made once the end has
// begun, it waits for the end.
class StopHold {
 public:
  StopHold();
  ~StopHold();
  StopHold(const StopHold&) = delete;
  StopHold& operator=(const StopHold&) = delete;
};

// Tests that watch the orderly end itself on a loaded machine give it more
// time; the program keeps kStopGracePeriod.
void setStopGracePeriod(std::chrono::milliseconds grace);

// For the database layer.

// A request seen otherwise: the client library shutting down for a signal
// of its own (a program that does not watch them). Only noted.
void noteRequest();

// Work a stop request interrupts, under a key of the caller's (an
// attachment): `interrupt` runs on the watching thread, from `watch` until
// just before `unwatch` returns.
void watch(const void* key, std::function<void()> interrupt);
void unwatch(const void* key);

// Nothing is interrupted from here on (the client library is going down);
// waits for an interruption under way.
void endInterruptions();

}  // namespace platform::stop
