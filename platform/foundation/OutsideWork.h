// Real work under way outside any run loop whose result will be posted to one: a network
// request, a task queued on a serial queue or the pool. Under the virtual clock a run loop
// that has nothing to run jumps virtual time to its next timer; while outside work is in
// flight it waits for that work in real time instead, so the order of events stays the
// same as on a real clock. Serial queues and the pool count their queued tasks themselves;
// other outside work (a request on the network thread) holds an OutsideWork while it runs
// and drops it after posting its result. Outside work must not itself wait for virtual
// time to pass: the clock stands still until it ends (a run loop's timed wait gives up
// after its timeout in real time).
#pragma once

namespace platform {

class OutsideWork {
  public:
    OutsideWork();
    ~OutsideWork();
    OutsideWork(OutsideWork&& other) noexcept;
    OutsideWork& operator=(OutsideWork&& other) noexcept;
    OutsideWork(const OutsideWork&) = delete;
    OutsideWork& operator=(const OutsideWork&) = delete;

    // Ends the work early (the destructor then does nothing).
    void end();

    // How many pieces of outside work are in flight in the process.
    static int inFlight();

  private:
    bool active_ = true;
};

}  // namespace platform
