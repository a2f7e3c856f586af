// The settings stage reads, with the kind and range of each, checked before a run starts.
#pragma once

#include <vector>

#include "platform/foundation/SettingsCheck.h"

std::vector<platform::SettingRule> stageSettingRules();
