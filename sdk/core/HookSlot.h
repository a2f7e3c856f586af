// One process-wide set of hooks of type T, read as a copy and replaced whole under a lock.
#pragma once

#include <mutex>

template <class T>
class HookSlot {
  public:
    static T current() {
        Slot& slot = instance();
        std::lock_guard lock(slot.mutex);
        return slot.hooks;
    }
    static void install(T hooks) {
        Slot& slot = instance();
        std::lock_guard lock(slot.mutex);
        slot.hooks = std::move(hooks);
    }

  private:
    struct Slot {
        std::mutex mutex;
        T hooks;  // guarded by mutex
    };
    static Slot& instance() {
        static Slot* slot = new Slot;  // used until the process ends
        return *slot;
    }
};
