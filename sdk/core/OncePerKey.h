// OncePerKey: the keys a report was already given for, so that each is said once per run, also
// when threads give it together.
#pragma once

#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

class OncePerKey {
  public:
    // True the first time for this key.
    bool first(std::string_view key) {
        std::lock_guard lock(mutex_);
        return keys_.emplace(key).second;
    }
    // Forgets every key (test support).
    void forget() {
        std::lock_guard lock(mutex_);
        keys_.clear();
    }

  private:
    std::mutex mutex_;
    std::set<std::string, std::less<>> keys_;
};
