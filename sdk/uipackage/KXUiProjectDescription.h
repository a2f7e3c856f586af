// The UI project description as read from its XML text: the "project", "node", "clientapi"
// and "clientapiForUrl" elements wherever they stand (XPath "//project" and so on, in document
// order) with the attributes the UI package manager uses. Absent attributes stay absent.
//
// The text comes from the bundle, but is parsed as outside input: libxml2 without network
// access, and a document that declares a document type (the way to entities) is refused.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct KXUiProjectDescription {
    using Text = std::optional<std::string>;
    struct Project {
        Text nbr, enable, packTime;
    };
    struct Node {
        Text nbr, ver, entry;
    };
    struct ClientApi {
        Text apiName, entryNodeNbr, hash;
    };
    struct ClientApiForUrl {
        Text apiName, url;
    };

    std::vector<Project> projects;
    std::vector<Node> nodes;
    std::vector<ClientApi> clientApis;
    std::vector<ClientApiForUrl> clientApisForUrl;

    // The description, or nullopt with why in error (the parser's message).
    static std::optional<KXUiProjectDescription> parse(std::string_view xml, std::string* error = nullptr);
};
