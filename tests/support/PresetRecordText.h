#pragma once

#include "engine/PresetRecord.h"

#include <string>
#include <vector>

/** Every setting of a record as "key value" lines in the record's order, written exactly:
    floats with nine significant digits (enough to tell any two floats apart), booleans as
    0 or 1, integers in decimal. The name and category come first. */
std::vector<std::string> describePresetRecord (const PresetRecord& record);
