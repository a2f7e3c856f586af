// KXKeyedArchive: reads the keyed archives older SDK versions kept in the user defaults (a
// property list, binary or XML, with "$archiver", "$top" and "$objects"; objects refer to
// each other by UID). Only what the account migration needs: the root object, its class
// name, and keyed texts, integers, booleans, data, dictionaries and objects.
//
// Damaged input never crashes: a missing key, a UID out of range, a value of another kind
// or a chain of UIDs that loops reads as absent.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/foundation/Bytes.h"

class KXKeyedArchive {
  public:
    // One archived object (a dictionary of keyed values), or nothing.
    class Object {
      public:
        Object() = default;
        bool exists() const { return node_ != nullptr; }
        // "$class"'s "$classname", or empty.
        std::string className() const;
        std::optional<std::string> text(std::string_view key) const;
        std::optional<int64_t> integer(std::string_view key) const;
        std::optional<bool> boolean(std::string_view key) const;
        // A data value, inline or as an archived data object ("NS.data").
        std::optional<platform::Bytes> data(std::string_view key) const;
        Object object(std::string_view key) const;
        // The entries of an archived dictionary ("NS.keys", "NS.objects") under the key,
        // keys read as texts; pairs whose key is no text are left out.
        std::vector<std::pair<std::string, Object>> dictionary(std::string_view key) const;

      private:
        friend class KXKeyedArchive;
        Object(const KXKeyedArchive* archive, void* node) : archive_(archive), node_(node) {}
        void* value(std::string_view key) const;

        const KXKeyedArchive* archive_ = nullptr;
        void* node_ = nullptr;  // a plist dictionary owned by the archive
    };

    // Nullopt when the bytes are no keyed archive.
    static std::optional<KXKeyedArchive> parse(const platform::Bytes& bytes);

    // The "$top" "root" object.
    Object root() const;

  private:
    KXKeyedArchive() = default;
    // Follows UIDs into "$objects" (a bounded number of hops); null when it leads nowhere.
    void* resolve(void* node) const;

    std::shared_ptr<void> plist_;  // the parsed property list
    void* objects_ = nullptr;      // its "$objects" array
};
