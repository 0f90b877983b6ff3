/*
 * Matches two resource names without regard to letter case, comparing sizes first.
 */
#include "platform/framework/resource.h"

#include "settings/textutil.h"

bool sameResourceName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && upperCase(a) == upperCase(b);
}
