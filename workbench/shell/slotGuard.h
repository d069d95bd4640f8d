#pragma once
// The boundary of a window's handlers. An exception must not leave a slot:
// Qt's own frames it would unwind through have no exception tables, so their
// cleanups would not run. A handler runs through runHandler (or is connected
// through safeSlot()): an error it lets through is caught at its own frame,
// work it began on the main session and left uncommitted is rolled back, and
// the error is shown in a box queued after the dispatch (a supervised run
// logs it and ends with kExitStepFailed, as the last guard does).
//   connect(btRefresh, &QPushButton::clicked, this, safeSlot(this, &TfmX::btRefreshClick));
//   connect(grid, &QAbstractItemView::clicked, this, safeSlot([this] { osvezi(); }));
#include <QString>
#include <QtCore/qnamespace.h>
#include <functional>
#include <type_traits>
#include <utility>

namespace vesk {

// Runs `step`; true when it ended without an exception.
bool runHandler(const std::function<void()> &step);
// Shows `text` as an error box once the current dispatch has returned.
void queueErrorBox(const QString &text);

namespace detail {
template <class F>
struct CallSignature : CallSignature<decltype(&F::operator())> {};
template <class C, class R, class... A>
struct CallSignature<R (C::*)(A...) const> {
    template <class Fn>
    static auto wrap(Fn f)
    {
        return [f = std::move(f)](A... a) mutable { runHandler([&] { f(std::forward<A>(a)...); }); };
    }
};
template <class C, class R, class... A>
struct CallSignature<R (C::*)(A...)> : CallSignature<R (C::*)(A...) const> {};
} // namespace detail

// A member handler of `w` that never lets an exception into the dispatch.
template <class W, class Base, class R, class... A>
auto safeSlot(W *w, R (Base::*m)(A...))
{
    static_assert(std::is_base_of_v<Base, W>);
    return [w, m](A... a) { runHandler([&] { (w->*m)(std::forward<A>(a)...); }); };
}

// The application's wait cursor for a scope: restored however the scope is left.
class WaitCursor {
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~WaitCursor();
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// A lambda handler (not a generic one) that never lets an exception into the dispatch.
template <class F>
auto safeSlot(F f)
{
    return detail::CallSignature<F>::wrap(std::move(f));
}

} // namespace vesk
