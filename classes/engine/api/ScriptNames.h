// The tables that API classes keep of objects the script names itself: a null name is
// never in a table, so every operation on it does nothing.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>

#include "classes/engine/vm/ScriptString.h"

template <class T>
class NamedTable {
  public:
    T* find(const ScriptString* name) const {
        if (!name) return nullptr;
        auto found = entries_.find(name->text());
        return found == entries_.end() ? nullptr : found->second.get();
    }
    // Stores the object under the name, replacing (and dropping) one of that name.
    T* put(const ScriptString* name, std::shared_ptr<T> object) {
        if (!name) return nullptr;
        T* raw = object.get();
        entries_[name->text()] = std::move(object);
        return raw;
    }
    std::shared_ptr<T> take(const ScriptString* name) {
        if (!name) return nullptr;
        auto found = entries_.find(name->text());
        if (found == entries_.end()) return nullptr;
        std::shared_ptr<T> object = std::move(found->second);
        entries_.erase(found);
        return object;
    }
    void clear() { entries_.clear(); }
    size_t size() const { return entries_.size(); }

  private:
    std::unordered_map<std::u16string, std::shared_ptr<T>> entries_;
};
