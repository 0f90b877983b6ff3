#pragma once
// A frozen copy of the session's NEWS.INI load and of the file a save then
// writes, over the frozen line reader: the reference the load's differential
// tests compare the session with.
#include <memory>
#include <string>
#include <vector>

#include "read_state_reference_reader.h"

struct ReferenceLoad {
    std::vector<std::unique_ptr<ReferenceEntry>> groups; // in the list's order
    std::vector<std::string> subscribed; // names, in the subscribed list's order
    std::vector<std::string> reports; // in the order they were made
};

// A missing file gives an empty load without reports.
ReferenceLoad referenceLoadReadState(const std::string& path);

// The bytes a save of the loaded groups writes.
std::string referenceSavedText(const ReferenceLoad& load);
