#include "support/stack.h"

#include <cstdlib>

bool stackRequired()
{
    const char* value = std::getenv("CORVANE_STACK");
    return value && *value;
}

std::string stackValue(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}
