/*
 * Reads the bundle's Info.plist with libxml2 and walks its element tree by hand. topDictionary
 * parses the file into a document held by the caller's pointer and returns the root plist's first
 * element when it is a dict. valueOf finds the element after a matching key, and the two public
 * lookups chain these calls and check each element's name. Each step takes a null node and passes
 * null on, so a missing level anywhere ends in nullopt. The nodes live inside the document, so
 * each lookup owns it in a local unique_ptr that outlives every node it reads.
 */
#include "platform/device/BundleInfo.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <memory>

#include "platform/foundation/Console.h"
#include "platform/foundation/RegularFile.h"

namespace platform {

namespace {

// Lets unique_ptr free the parsed document with xmlFreeDoc.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// False for null and for text or comment nodes, so callers can pass any lookup result straight in.
bool named(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

// Skips text nodes, such as the whitespace between tags, and comments.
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
    // xmlNodeGetContent gives the text of the node and its descendants in a buffer that must go
    // back through xmlFree; a null result reads as "".
    std::string text = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return text;
}

// The value element after the key element of that name in a dictionary element.
const xmlNode* valueOf(const xmlNode* dict, std::string_view key) {
    if (!named(dict, "dict")) return nullptr;
    for (const xmlNode* node = firstElement(dict); node; node = nextElement(node)) {
        if (!named(node, "key")) continue;
        const xmlNode* value = nextElement(node);
        // When the matching key is the last element, value is null and so is the answer.
        if (textOf(node) == key) return value;
        // Keys and values alternate, so this jumps to the value and the loop's nextElement then
        // lands on the next key: in <key>A</key><string>x</string><key>B</key>, looking for B
        // skips the string. A key with no value element ends the search.
        node = value;
        if (!node) break;
    }
    return nullptr;
}

// The top dictionary of the bundle's property list, or null.
const xmlNode* topDictionary(const std::filesystem::path& bundleRoot, std::unique_ptr<xmlDoc, DocFree>& doc) {
    const std::filesystem::path file = bundleRoot / BundleInfo::kFileName;
    std::string text;
    FileProblem problem;
    if (!readWholeFile(file, FileKind::description, text, problem)) {
        // A missing file is expected and stays silent; any other read problem is logged.
        if (!problem.missing) Console::logf("bundle information %s", problem.about(file).c_str());
        return nullptr;
    }
    // No network, no entities from outside the file.
    doc.reset(xmlReadMemory(text.data(), static_cast<int>(text.size()), file.c_str(), nullptr,
                            XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // Parse errors are not printed, because of XML_PARSE_NOERROR; a document that fails to parse
    // just gives null.
    if (!doc) return nullptr;
    const xmlNode* plist = xmlDocGetRootElement(doc.get());
    if (!named(plist, "plist")) return nullptr;
    const xmlNode* dict = firstElement(plist);
    return named(dict, "dict") ? dict : nullptr;
}

}  // namespace

std::optional<std::string> BundleInfo::firstUrlScheme(const std::filesystem::path& bundleRoot) {
    std::unique_ptr<xmlDoc, DocFree> doc;
    const xmlNode* types = valueOf(topDictionary(bundleRoot, doc), "CFBundleURLTypes");
    if (!named(types, "array")) return std::nullopt;
    // Only the first dictionary in the URL types array is consulted.
    const xmlNode* schemes = valueOf(firstElement(types), "CFBundleURLSchemes");
    if (!named(schemes, "array")) return std::nullopt;
    const xmlNode* first = firstElement(schemes);
    return named(first, "string") ? std::optional(textOf(first)) : std::nullopt;
}

std::optional<std::string> BundleInfo::stringValue(const std::filesystem::path& bundleRoot,
                                                   std::string_view key) {
    std::unique_ptr<xmlDoc, DocFree> doc;
    const xmlNode* value = valueOf(topDictionary(bundleRoot, doc), key);
    return named(value, "string") ? std::optional(textOf(value)) : std::nullopt;
}

}  // namespace platform
