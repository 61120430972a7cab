#include "platform/stop/StopRequests.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace platform::stop {

namespace {

// Process-wide: a stop request is made to the whole process.
std::atomic<bool> stopSeen{false};

// The watching thread's side: the program's handler and the work it
// interrupts. Never destroyed: that thread may still use it while the
// process ends.
struct Watch {
  std::mutex mutex;  // guards everything below
  std::function<void()> handler;
  bool handlerRan = false;
  std::vector<std::pair<const void*, std::function<void()>>> interruptions;
  bool interruptionsEnded = false;  // nothing left to interrupt
  bool requestTaken = false;        // a request has been answered, handler and all
  std::condition_variable taken;    // requestTaken became true
};

Watch& watchState() {
  // Process-wide: the signals come to the process, and one thread watches them.
  static Watch* const watch = new Watch;
  return *watch;
}

// The end of the process for a request the program does not answer in time.
// A thread of its own keeps the time: the watching thread may itself be
// held up by an interruption that does not return (a server that no longer
// answers). Never destroyed, like the watch.
struct Ending {
  std::mutex mutex;  // guards everything below
  std::condition_variable changed;
  std::chrono::milliseconds grace = kStopGracePeriod;
  bool requested = false;
  bool inOrder = false;  // the program has ended in order
  bool begun = false;    // the grace period is over: the process ends
  int holds = 0;         // StopHold objects alive
};

Ending& ending() {
  // Process-wide, as the watch.
  static Ending* const e = new Ending;
  return *e;
}

// Process-wide: the status the process ends with when it is ended for a request.
std::atomic<int> stopStatus{1};

// Written with write(2) alone: the main thread may hold the standard
// streams' locks for good (a write to a pipe nobody reads).
void say(const std::string& line) {
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t n = ::write(STDERR_FILENO, p, left);
    if (n <= 0) return;
    p += n;
    left -= std::size_t(n);
  }
}

void endWhenOverdue() {
  Ending& e = ending();
  std::unique_lock lock(e.mutex);
  e.changed.wait(lock, [&] { return e.requested || e.inOrder; });
  if (e.inOrder) return;
  const auto deadline = std::chrono::steady_clock::now() + e.grace;
  if (e.changed.wait_until(lock, deadline, [&] { return e.inOrder; })) return;
  // No new work that should not be cut short begins from here on; work
  // under way has kStopHoldWait to finish (a file system that no longer
  // answers would otherwise keep the process from ending for good).
  e.begun = true;
  const bool held = e.holds > 0;
  const bool released = e.changed.wait_for(lock, kStopHoldWait, [&] { return e.inOrder || e.holds == 0; });
  if (e.inOrder) return;
  const int status = stopStatus;
  const std::string waited =
      !held      ? std::string()
      : released ? std::string(" (after waiting for work that must not be cut short)")
                 : " (cutting short work that did not end within " + std::to_string(kStopHoldWait.count()) + " ms)";
  say("the program did not end within " + std::to_string(e.grace.count()) + " ms of the stop request" + waited +
      ": ended with status " + std::to_string(status) + "\n");
  ::_exit(status);
}

// Runs the program's handler once, with the watch locked. Nothing it throws
// goes further: this thread must not end the process.
void runHandlerLocked(Watch& w) {
  if (w.handlerRan || !w.handler) return;
  w.handlerRan = true;
  try {
    w.handler();
  } catch (const std::exception& e) {
    say(std::string("the answer to the stop request failed: ") + e.what() + "\n");
  } catch (...) {
    say("the answer to the stop request failed\n");
  }
}

// On the watching thread: note the request, start the grace period,
// interrupt what the connections are running (the read then fails on the
// main thread, which knows why), and let the program know.
void onStopRequest() {
  stopSeen = true;
  {
    Ending& e = ending();
    std::lock_guard lock(e.mutex);
    e.requested = true;
  }
  ending().changed.notify_all();
  Watch& w = watchState();
  std::lock_guard lock(w.mutex);
  if (!w.interruptionsEnded)
    for (const auto& entry : w.interruptions) entry.second();
  runHandlerLocked(w);
  w.requestTaken = true;
  w.taken.notify_all();
}

}  // namespace

bool watchStopRequests() {
  // Process-wide: the signal mask and the watching thread are the process's.
  static std::mutex once;
  static bool watching = false;
  std::lock_guard lock(once);
  if (watching) return true;
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGINT);
  sigaddset(&stops, SIGTERM);
  if (const int rc = pthread_sigmask(SIG_BLOCK, &stops, nullptr); rc != 0) {
    std::fprintf(stderr, "stop requests cannot be watched: %s\n", std::strerror(rc));
    return false;
  }
  try {
    std::thread([stops] {
      for (;;) {
        int signal = 0;
        if (sigwait(&stops, &signal) == 0) onStopRequest();
      }
    }).detach();
  } catch (const std::system_error& e) {
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
    std::fprintf(stderr, "stop requests cannot be watched: %s\n", e.what());
    return false;
  }
  watching = true;
  try {
    std::thread(endWhenOverdue).detach();
  } catch (const std::system_error& e) {
    std::fprintf(stderr, "a stop request will wait for the program's own end: %s\n", e.what());
  }
  return true;
}

bool stopRequested() { return stopSeen; }

void waitUntilRequestTaken() {
  Watch& w = watchState();
  std::unique_lock lock(w.mutex);
  w.taken.wait(lock, [&] { return w.requestTaken; });
}

void setSignalShutdownHandler(std::function<void()> handler) {
  Watch& w = watchState();
  std::lock_guard lock(w.mutex);
  w.handler = std::move(handler);
  if (stopSeen) runHandlerLocked(w);
}

void setStopStatus(int status) { stopStatus = status; }

void endedInOrder() {
  Ending& e = ending();
  {
    std::lock_guard lock(e.mutex);
    e.inOrder = true;
  }
  e.changed.notify_all();
}

StopHold::StopHold() {
  Ending& e = ending();
  std::unique_lock lock(e.mutex);
  // Once the process is being ended, nothing more begins: this waits for the end.
  e.changed.wait(lock, [&] { return !e.begun; });
  ++e.holds;
}

StopHold::~StopHold() {
  Ending& e = ending();
  {
    std::lock_guard lock(e.mutex);
    --e.holds;
  }
  e.changed.notify_all();
}

void setStopGracePeriod(std::chrono::milliseconds grace) {
  Ending& e = ending();
  std::lock_guard lock(e.mutex);
  e.grace = grace;
}

void noteRequest() { stopSeen = true; }

void watch(const void* key, std::function<void()> interrupt) {
  Watch& w = watchState();
  std::lock_guard lock(w.mutex);
  w.interruptions.emplace_back(key, std::move(interrupt));
}

void unwatch(const void* key) {
  Watch& w = watchState();
  std::lock_guard lock(w.mutex);
  std::erase_if(w.interruptions, [key](const auto& entry) { return entry.first == key; });
}

void endInterruptions() {
  Watch& w = watchState();
  std::lock_guard lock(w.mutex);
  w.interruptionsEnded = true;
}

}  // namespace platform::stop
