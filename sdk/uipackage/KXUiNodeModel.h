// KXUiNodeModel: one node of a UI project: a sub-folder with its own entry page and version.
#pragma once

#include <cstdint>
#include <string>

struct KXUiNodeModel {
    int32_t nodeId = 0;     // 0 until stored
    int32_t projectId = 0;
    std::string name;       // also the node's folder name
    int32_t isValid = 1;    // 0 marks a node to remove (inside an apply only)
    std::string entry;      // entry page, relative to the node folder; may be empty
    std::string version;

    KXUiNodeModel() = default;
    KXUiNodeModel(int32_t projectId, std::string name, int32_t isValid, std::string entry, std::string version)
        : projectId(projectId), name(std::move(name)), isValid(isValid), entry(std::move(entry)),
          version(std::move(version)) {}

    // "nodeId=%ld, projectId=%ld, name=%@, isValid=%d, entry=%@ version=%@"
    std::string description() const {
        return "nodeId=" + std::to_string(nodeId) + ", projectId=" + std::to_string(projectId) + ", name=" + name +
               ", isValid=" + std::to_string(isValid) + ", entry=" + entry + " version=" + version;
    }
};
