// A stop request ends the process whatever its main thread is doing: the
// program's handler may fail without taking the process with it, a main
// thread that never comes back to answer is ended after the grace period,
// with the status the program set, and work held against the end finishes
// first, unless it does not return within the bounded wait for it. A
// request the process raises itself can be waited for until it is taken.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

#include "platform/stop/StopRequests.h"

using namespace platform::stop;

namespace {

// The main thread waiting for good on something outside the database (a
// write to a disk that no longer answers): it never looks at the request.
[[noreturn]] void waitForGood() {
  for (;;) ::pause();
}

void waitForTheRequest() {
  while (!stopRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace

TEST(StopRequests, EndTheProcessWhateverTheMainThreadDoes) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  using std::chrono::milliseconds;
  struct Case {
    const char* what;
    std::function<void()> body;  // runs after the watch is set up; ends the process
    int status;
    const char* said;  // on stderr
    milliseconds grace = milliseconds(200);
  };
  const Case cases[] = {
      {"a main thread that never answers is ended with the status the program set",
       [] {
         setStopStatus(4);
         ::kill(::getpid(), SIGTERM);
         waitForGood();
       },
       4, "did not end within 200 ms of the stop request"},
      {"the stop status is the one set last, as the program's state changed",
       [] {
         setStopStatus(0);
         setStopStatus(1);
         ::kill(::getpid(), SIGINT);
         waitForGood();
       },
       1, "ended with status 1"},
      {"work that must not be cut short finishes first, and sets the status",
       [] {
         {
           StopHold hold;
           ::kill(::getpid(), SIGTERM);
           waitForTheRequest();
           // Well past the grace period: the end waits for the hold.
           std::this_thread::sleep_for(milliseconds(1500));
           setStopStatus(0);
         }
         waitForGood();
       },
       0, "after waiting for work that must not be cut short"},
      {"work that never ends (a file system that no longer answers) is waited for a bounded time only",
       [] {
         StopHold hold;
         setStopStatus(5);
         ::kill(::getpid(), SIGTERM);
         waitForGood();
       },
       5, "cutting short work that did not end within"},
      {"a handler that fails does not end the process: the program ends in order",
       [] {
         static std::atomic<bool> entered{false};
         setSignalShutdownHandler([] {
           entered = true;
           throw std::runtime_error("no memory for the queued end");
         });
         ::kill(::getpid(), SIGTERM);
         while (!entered) std::this_thread::sleep_for(milliseconds(10));
         // Removing the handler waits for the one running, and so for what
         // its failure says.
         setSignalShutdownHandler({});
         endedInOrder();  // as the client library's shutdown reports it
         std::_Exit(3);
       },
       3, "the answer to the stop request failed: no memory for the queued end",
       // Long enough for the orderly end on a loaded machine.
       milliseconds(100000)},
      {"a request the process raises itself is taken before it goes on: noted, the watched work interrupted, "
       "the program's handler run",
       [] {
         static std::atomic<bool> interrupted{false}, answered{false};
         static const int work = 0;
         watch(&work, [] { interrupted = true; });
         setSignalShutdownHandler([] { answered = true; });
         ::kill(::getpid(), SIGTERM);
         waitUntilRequestTaken();
         std::_Exit(stopRequested() && interrupted && answered ? 6 : 8);
       },
       6, "", milliseconds(100000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EXIT(
        {
          alarm(120);  // a process that is never ended fails the test instead of hanging it
          setStopGracePeriod(c.grace);
          if (!watchStopRequests()) std::_Exit(7);
          c.body();
        },
        ::testing::ExitedWithCode(c.status), c.said);
  }
}
