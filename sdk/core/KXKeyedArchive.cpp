/*
 * Reads a keyed archive stored as a binary or XML property list through libplist. parse checks the
 * shape and keeps the whole tree in a shared_ptr, whose deleter frees it. objects_ points into
 * that tree. resolve follows UID references into $objects, and every Object accessor resolves
 * first and then checks the node type, giving nothing on a mismatch. An Object holds a raw pointer
 * to its archive and to a node inside the tree, so it must not outlive the archive it came from.
 */
#include "sdk/core/KXKeyedArchive.h"

#include <plist/plist.h>

#include <cstdlib>

namespace {

// Caps UID chains at 8 hops, so a chain of references that loops back ends as nothing instead of
// spinning.
constexpr int kMaxHops = 8;
// Input of more than 16 MiB is refused before libplist parses it.
constexpr size_t kMaxBytes = 16 * 1024 * 1024;

plist_t node(void* p) {
    return static_cast<plist_t>(p);
}

bool is(plist_t p, plist_type type) {
    return p != nullptr && plist_get_node_type(p) == type;
}

std::optional<std::string> stringOf(plist_t p) {
    if (!is(p, PLIST_STRING)) return std::nullopt;
    char* value = nullptr;
    plist_get_string_val(p, &value);
    // A string node whose value comes back null reads as empty text.
    if (value == nullptr) return std::string();
    std::string text(value);
    std::free(value);
    return text;
}

std::optional<platform::Bytes> dataOf(plist_t p) {
    if (!is(p, PLIST_DATA)) return std::nullopt;
    char* value = nullptr;
    uint64_t length = 0;
    plist_get_data_val(p, &value, &length);
    // The bytes are copied into the result before libplist's buffer is freed.
    platform::Bytes bytes(reinterpret_cast<uint8_t*>(value), reinterpret_cast<uint8_t*>(value) + length);
    std::free(value);
    return bytes;
}

// A UID: the binary form's own type, or the XML form's {"CF$UID": n}.
bool uidOf(plist_t p, uint64_t& index) {
    if (is(p, PLIST_UID)) {
        plist_get_uid_val(p, &index);
        return true;
    }
    // In the XML form a UID is a dictionary whose only key is "CF$UID" with an unsigned value.
    if (!is(p, PLIST_DICT) || plist_dict_get_size(p) != 1) return false;
    plist_t value = plist_dict_get_item(p, "CF$UID");
    if (!is(value, PLIST_UINT)) return false;
    plist_get_uint_val(value, &index);
    return true;
}

}  // namespace

std::optional<KXKeyedArchive> KXKeyedArchive::parse(const platform::Bytes& bytes) {
    if (bytes.empty() || bytes.size() > kMaxBytes) return std::nullopt;
    plist_t root = nullptr;
    plist_from_memory(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &root);
    if (root == nullptr) return std::nullopt;
    KXKeyedArchive archive;
    // Ownership is taken before the shape checks, so every early return below frees the tree.
    archive.plist_ = std::shared_ptr<void>(root, [](void* p) { plist_free(node(p)); });
    if (!is(root, PLIST_DICT)) return std::nullopt;
    plist_t objects = plist_dict_get_item(root, "$objects");
    // An archive needs a $objects array and a $top dictionary; anything else is refused.
    if (!is(objects, PLIST_ARRAY) || !is(plist_dict_get_item(root, "$top"), PLIST_DICT)) return std::nullopt;
    archive.objects_ = objects;
    return archive;
}

void* KXKeyedArchive::resolve(void* start) const {
    plist_t p = node(start);
    uint64_t index = 0;
    for (int hop = 0; uidOf(p, index); ++hop) {
        // A hop count of 8 or an index past the end of $objects gives nothing. A node that is not
        // a UID is returned as it is, after the "$null" check.
        if (hop == kMaxHops || index >= plist_array_get_size(node(objects_))) return nullptr;
        p = plist_array_get_item(node(objects_), static_cast<uint32_t>(index));
    }
    // "$null" stands for nil.
    if (std::optional<std::string> text = stringOf(p); text && *text == "$null") return nullptr;
    return p;
}

KXKeyedArchive::Object KXKeyedArchive::root() const {
    plist_t top = plist_dict_get_item(node(plist_.get()), "$top");
    plist_t found = node(resolve(plist_dict_get_item(top, "root")));
    // A missing root, or one that resolves to anything but a dictionary, gives an empty Object.
    return is(found, PLIST_DICT) ? Object(this, found) : Object();
}

void* KXKeyedArchive::Object::value(std::string_view key) const {
    if (node_ == nullptr) return nullptr;
    // An empty Object answers every key with nothing.
    return archive_->resolve(plist_dict_get_item(node(node_), std::string(key).c_str()));
}

std::string KXKeyedArchive::Object::className() const {
    const Object cls = object("$class");
    // Without a $class object, or when that object has no text $classname, the result is "".
    return cls.exists() ? stringOf(node(cls.value("$classname"))).value_or("") : std::string();
}

std::optional<std::string> KXKeyedArchive::Object::text(std::string_view key) const {
    return stringOf(node(value(key)));
}

std::optional<int64_t> KXKeyedArchive::Object::integer(std::string_view key) const {
    plist_t p = node(value(key));
    if (!is(p, PLIST_UINT)) return std::nullopt;
    uint64_t raw = 0;
    plist_get_uint_val(p, &raw);
    // Property lists keep negative integers as their two's complement.
    return static_cast<int64_t>(raw);
}

std::optional<bool> KXKeyedArchive::Object::boolean(std::string_view key) const {
    plist_t p = node(value(key));
    // An integer counts as a boolean: any non-zero value is true.
    if (is(p, PLIST_UINT)) return integer(key).value_or(0) != 0;
    if (!is(p, PLIST_BOOLEAN)) return std::nullopt;
    uint8_t flag = 0;
    plist_get_bool_val(p, &flag);
    return flag != 0;
}

std::optional<platform::Bytes> KXKeyedArchive::Object::data(std::string_view key) const {
    plist_t p = node(value(key));
    // Data is either stored inline or kept in a dictionary under "NS.data", which is read one
    // level down.
    if (std::optional<platform::Bytes> inline_ = dataOf(p)) return inline_;
    if (!is(p, PLIST_DICT)) return std::nullopt;
    return Object(archive_, p).data("NS.data");
}

KXKeyedArchive::Object KXKeyedArchive::Object::object(std::string_view key) const {
    plist_t p = node(value(key));
    return is(p, PLIST_DICT) ? Object(archive_, p) : Object();
}

std::vector<std::pair<std::string, KXKeyedArchive::Object>> KXKeyedArchive::Object::dictionary(
    std::string_view key) const {
    std::vector<std::pair<std::string, Object>> entries;
    const Object dict = object(key);
    if (!dict.exists()) return entries;
    plist_t keys = plist_dict_get_item(node(dict.node_), "NS.keys");
    plist_t values = plist_dict_get_item(node(dict.node_), "NS.objects");
    if (!is(keys, PLIST_ARRAY) || !is(values, PLIST_ARRAY)) return entries;
    // Keys and values are parallel arrays, so only as many pairs as the shorter array holds are
    // read.
    const uint32_t count = std::min(plist_array_get_size(keys), plist_array_get_size(values));
    for (uint32_t i = 0; i < count; ++i) {
        std::optional<std::string> name = stringOf(node(archive_->resolve(plist_array_get_item(keys, i))));
        plist_t entry = node(archive_->resolve(plist_array_get_item(values, i)));
        // Entries keep their archive order. A key that does not resolve to text is dropped, and a
        // value that is not a dictionary is kept as an empty Object.
        if (name) entries.emplace_back(*name, is(entry, PLIST_DICT) ? Object(archive_, entry) : Object());
    }
    return entries;
}
