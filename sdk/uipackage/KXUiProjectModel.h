// KXUiProjectModel: one UI project row: a complete set of pages and configuration files,
// installed as one folder under "kxgame/ui".
#pragma once

#include <cstdint>
#include <string>

struct KXUiProjectModel {
    int32_t projectId = 0;  // 0 until stored
    std::string name;       // also the project's folder name
    int32_t isValid = 0;    // 1 the project in use; 0 being added by an update
    int32_t state = 0;      // 1 a downloaded update waits to be applied

    KXUiProjectModel() = default;
    KXUiProjectModel(std::string name, int32_t isValid, int32_t state)
        : name(std::move(name)), isValid(isValid), state(state) {}

    // "projectId=%ld, name=%@, isValid=%d, state=%d"
    std::string description() const {
        return "projectId=" + std::to_string(projectId) + ", name=" + name + ", isValid=" + std::to_string(isValid) +
               ", state=" + std::to_string(state);
    }
};
