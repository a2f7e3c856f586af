// One process-wide set of hooks of a kind (a struct of std::function members), installed by
// whoever supplies them and read as a copy under a lock, so any thread may install or run them.
#pragma once

#include <mutex>

template <class Hooks>
class KXHookSlot {
  public:
    static Hooks current() {
        std::lock_guard lock(mutex());
        return slot();
    }
    static void install(Hooks hooks) {
        std::lock_guard lock(mutex());
        slot() = std::move(hooks);
    }

  private:
    static std::mutex& mutex() {
        static std::mutex lock;
        return lock;
    }
    static Hooks& slot() {
        static Hooks* hooks = new Hooks;  // used until the process ends
        return *hooks;
    }
};
