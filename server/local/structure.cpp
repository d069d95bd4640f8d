// PCKSTRUKTURE: the structure text of a user's objects, line by line.
#include "server/local/objects.h"

namespace vesk::server {

void registerStructureObjects() {}

} // namespace vesk::server
