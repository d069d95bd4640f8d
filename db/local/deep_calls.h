#pragma once
// Nested statements and PL/SQL calls of the local database go as deep as their
// own limits allow (ORA-00036, ORA-06500), never as deep as the caller's
// thread's stack: a call that finds the stack of its thread used up past a
// budget goes on on a thread of its own with a large stack, and the caller's
// thread waits for it. Use: `deepCall([&] { ... });` around each call that may
// recurse (a nested statement, a subprogram call).
#include <functional>

namespace vesk::db::local {

void deepCall(const std::function<void()> &body);

} // namespace vesk::db::local
