#pragma once
// The boundary of the tool windows' handlers. A handler catches and shows the
// errors it expects; what it did not expect stops here, inside the handler,
// instead of unwinding through Qt's frames to the application's last guard:
// the error is shown in the program's message box (after the dispatch), and a
// transaction of the main session that the failed handler opened is rolled
// back, so no half-done work waits there for another window's commit.
//
//   connect(btRefresh, &QPushButton::clicked, this, guard(this, &TfmErrors::btRefreshClick));
//   connect(grid, &QTableWidget::cellClicked, this, guard(this, [this](int r, int) { pick(r); }));
//   runGuarded([this] { izvedi(); });   // in an event filter
//
// Scope guards (qScopeGuard) in the handlers restore latches and cursors on the way out.
#include "shell/slotGuard.h"

#include <type_traits>
#include <utility>

namespace vesk::devtools {

// The shell's handler boundary: the error's box is queued after the dispatch,
// a supervised run ends with its failure.
template <class F>
void runGuarded(F &&body) noexcept
{
    runHandler([&] { std::forward<F>(body)(); });
}

// A slot of `window` (a member function without arguments) wrapped for connect().
template <class W, class R>
auto guard(W *window, R (W::*slot)())
{
    return [window, slot] { runGuarded([&] { (window->*slot)(); }); };
}

// A lambda wrapped for connect(); it keeps the lambda's arguments.
template <class W, class F, std::enable_if_t<!std::is_member_function_pointer_v<F>, int> = 0>
auto guard(W *, F f)
{
    return [f = std::move(f)](auto &&...args) -> void
               requires std::is_invocable_v<const F &, decltype(args)...>
    {
        runGuarded([&] { f(std::forward<decltype(args)>(args)...); });
    };
}

} // namespace vesk::devtools
