// KXUiUpdateTaskModel: what to do with one node when a downloaded update is applied.
#pragma once

#include <cstdint>
#include <string>

struct KXUiUpdateTaskModel {
    enum Action : int32_t { kUpdate = 0, kAdd = 1, kDelete = 2 };

    int32_t taskId = 0;
    int32_t projectId = 0;
    std::string nodeName;
    std::string path;        // the downloaded node archive; empty for a delete
    std::string entry;       // the node's entry page after the update; empty for a delete
    int32_t actionType = kUpdate;
    std::string newVersion;  // empty for a delete

    KXUiUpdateTaskModel() = default;
    KXUiUpdateTaskModel(int32_t projectId, std::string nodeName, std::string path, std::string entry, int32_t action,
                        std::string newVersion)
        : projectId(projectId), nodeName(std::move(nodeName)), path(std::move(path)), entry(std::move(entry)),
          actionType(action), newVersion(std::move(newVersion)) {}
    static KXUiUpdateTaskModel initDeleteActionModel(int32_t projectId, std::string nodeName) {
        return KXUiUpdateTaskModel(projectId, std::move(nodeName), "", "", kDelete, "");
    }

    // "taskId=%ld, projectId=%ld, nodeName=%@, path=%@, action=%u, entry=%@ newVersion=%@"
    std::string description() const {
        return "taskId=" + std::to_string(taskId) + ", projectId=" + std::to_string(projectId) + ", nodeName=" +
               nodeName + ", path=" + path + ", action=" + std::to_string(static_cast<uint32_t>(actionType)) +
               ", entry=" + entry + " newVersion=" + newVersion;
    }
};
