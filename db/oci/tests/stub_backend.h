// What the stand-in client library answers from: each test executable that
// loads it defines backend() (exported, the executable is linked with
// ENABLE_EXPORTS) and returns the driver that serves a database name.
#pragma once

#include "db/driver.h"

namespace vesk::db::oci::stub {

std::shared_ptr<driver::Driver> backend(const QString &database);

} // namespace vesk::db::oci::stub
