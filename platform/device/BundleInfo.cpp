#include "platform/device/BundleInfo.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

namespace platform {

namespace {

struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* nextElement(const xmlNode* node) {
    for (node = node ? node->next : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
}

const xmlNode* firstElement(const xmlNode* parent) {
    for (const xmlNode* node = parent ? parent->children : nullptr; node; node = node->next)
        if (node->type == XML_ELEMENT_NODE) return node;
    return nullptr;
}

std::string textOf(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

}  // namespace

std::optional<std::string> BundleInfo::stringValue(const std::filesystem::path& bundleRoot,
                                                   std::string_view key) {
    const std::filesystem::path file = bundleRoot / kFileName;
    // No network, no entities from outside the file.
    std::unique_ptr<xmlDoc, DocFree> doc(
        xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc) return std::nullopt;
    const xmlNode* plist = xmlDocGetRootElement(doc.get());
    if (!named(plist, "plist")) return std::nullopt;
    const xmlNode* dict = firstElement(plist);
    if (!named(dict, "dict")) return std::nullopt;
    for (const xmlNode* node = firstElement(dict); node; node = nextElement(node)) {
        if (!named(node, "key")) continue;
        const xmlNode* value = nextElement(node);
        if (textOf(node) == key) return named(value, "string") ? std::optional(textOf(value)) : std::nullopt;
        node = value;
        if (!node) break;
    }
    return std::nullopt;
}

}  // namespace platform
