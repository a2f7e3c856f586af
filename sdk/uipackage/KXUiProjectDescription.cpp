/*
 * Parses the UI project description XML with libxml2 into four lists of optional attribute
 * strings. unique_ptr wrappers with libxml2 deleters release the parser, document and XPath
 * objects on every return path. parse reads the text from memory and refuses a document that
 * carries any DTD subset. It then runs one XPath query per element name and copies the wanted
 * attributes from each element found. Any failure returns nullopt and, when asked, a short reason
 * through the error pointer.
 */
#include "sdk/uipackage/KXUiProjectDescription.h"

#include <limits>
#include <memory>

#include <libxml/parser.h>
#include <libxml/xpath.h>

namespace {

// Binds a libxml2 free function as a unique_ptr deleter, so an early fail() cannot leak the
// objects already created.
template <class T, void (*Free)(T*)>
struct XmlDeleter {
    void operator()(T* value) const { Free(value); }
};
using ParserContext = std::unique_ptr<xmlParserCtxt, XmlDeleter<xmlParserCtxt, xmlFreeParserCtxt>>;
using Document = std::unique_ptr<xmlDoc, XmlDeleter<xmlDoc, xmlFreeDoc>>;
using XPathContext = std::unique_ptr<xmlXPathContext, XmlDeleter<xmlXPathContext, xmlXPathFreeContext>>;
using XPathObject = std::unique_ptr<xmlXPathObject, XmlDeleter<xmlXPathObject, xmlXPathFreeObject>>;

KXUiProjectDescription::Text attribute(xmlNode* node, const char* name) {
    // xmlGetNoNsProp returns an allocated copy or null. An absent attribute stays nullopt, while
    // an empty one becomes an empty string. The copy is freed right after it is moved into the
    // std::string.
    xmlChar* value = xmlGetNoNsProp(node, reinterpret_cast<const xmlChar*>(name));
    if (value == nullptr) return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Calls read(element) for every element the expression finds, in document order.
template <class Read>
void forEach(xmlXPathContext* context, const char* expression, Read read) {
    const XPathObject found(xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression), context));
    // A failed evaluation or an empty result calls read for nothing.
    if (!found || found->nodesetval == nullptr) return;
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
        xmlNode* node = found->nodesetval->nodeTab[i];
        // Only element nodes are handed to read; any other node kind the expression matched is
        // skipped.
        if (node != nullptr && node->type == XML_ELEMENT_NODE) read(node);
    }
}

// libxml2 messages end in a newline. Trailing newlines and spaces are stripped, and a null message
// becomes a fixed text.
std::string trimmed(const char* message) {
    std::string text = message != nullptr ? message : "unreadable XML";
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    return text;
}

}  // namespace

std::optional<KXUiProjectDescription> KXUiProjectDescription::parse(std::string_view xml, std::string* error) {
    // Every failure goes through here; the reason is written only when the caller passed an error
    // pointer.
    auto fail = [error](std::string why) -> std::optional<KXUiProjectDescription> {
        if (error != nullptr) *error = std::move(why);
        return std::nullopt;
    };
    // xmlCtxtReadMemory takes an int length, so text longer than INT_MAX is refused before the
    // cast below could overflow.
    if (xml.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return fail("the description is too large");
    const ParserContext parser(xmlNewParserCtxt());
    if (!parser) return fail("out of memory");
    // No network, no entity substitution, no DTD loading, and nothing printed on the way.
    const Document doc(xmlCtxtReadMemory(parser.get(), xml.data(), static_cast<int>(xml.size()), "description.xml",
                                         nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    // The parser context keeps the last error, so its message explains why no document came back.
    if (!doc) {
        const xmlError* last = xmlCtxtGetLastError(parser.get());
        return fail(trimmed(last != nullptr ? last->message : nullptr));
    }
    // An internal or external subset fails the whole description; no partial result is returned.
    if (doc->intSubset != nullptr || doc->extSubset != nullptr) return fail("document type declarations are not accepted");
    const XPathContext context(xmlXPathNewContext(doc.get()));
    if (!context) return fail("out of memory");

    KXUiProjectDescription description;
    // "//" matches at any depth, so every matching element adds one entry, in document order. The
    // brace order must follow the struct's field order.
    forEach(context.get(), "//project", [&](xmlNode* node) {
        description.projects.push_back({attribute(node, "nbr"), attribute(node, "enable"), attribute(node, "packTime")});
    });
    forEach(context.get(), "//node", [&](xmlNode* node) {
        description.nodes.push_back({attribute(node, "nbr"), attribute(node, "ver"), attribute(node, "entry")});
    });
    forEach(context.get(), "//clientapi", [&](xmlNode* node) {
        description.clientApis.push_back(
            {attribute(node, "apiName"), attribute(node, "entryNodeNbr"), attribute(node, "hash")});
    });
    forEach(context.get(), "//clientapiForUrl", [&](xmlNode* node) {
        description.clientApisForUrl.push_back({attribute(node, "apiName"), attribute(node, "url")});
    });
    // Text with none of the four elements still succeeds, with all four lists empty.
    return description;
}
