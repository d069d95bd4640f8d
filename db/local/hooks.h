#pragma once
#include <QString>
#include <functional>

namespace vesk::db::local {
// Applies the test hooks to a statement about to run (testhooks.h).
void applyTestHooks(const QString &sql, const std::function<bool()> &broken);
// Counts rows read through database links (testhooks.h).
void noteLinkRows(int rows);
// Counts the rows a statement stepped over in full table scans (testhooks.h).
void noteFullScanSteps(int rows);
}
