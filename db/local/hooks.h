#pragma once
#include <QString>
#include <functional>

namespace vesk::db::local {
// Applies the test hooks to a statement about to run (testhooks.h).
void applyTestHooks(const QString &sql, const std::function<bool()> &broken);
// Counts rows read through database links (testhooks.h).
void noteLinkRows(int rows);
}
