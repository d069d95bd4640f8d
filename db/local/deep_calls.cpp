#include "db/local/deep_calls.h"

#include <QThread>
#include <cstdint>
#include <exception>

namespace vesk::db::local {

namespace {

// What the caller's thread may spend from the first call on: its stack may be a
// small one (1 MiB on Windows) and partly used already.
constexpr std::uintptr_t callerBudget = 256 * 1024;
// A thread of our own: its stack, and what is kept free at its end for the work
// between two calls (a statement's parse and SQLite's own frames; more under the
// sanitizers).
constexpr unsigned ownStack = 32u * 1024 * 1024;
constexpr std::uintptr_t ownMargin = 2 * 1024 * 1024;

thread_local std::uintptr_t stackBase = 0;
thread_local std::uintptr_t stackBudget = 0;

std::uintptr_t stackHere() {
#if defined(__GNUC__) || defined(__clang__)
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0));  // the real stack, also under ASan's fake frames
#else
    volatile char here = 0;
    return reinterpret_cast<std::uintptr_t>(&here);
#endif
}

std::uintptr_t used(std::uintptr_t from, std::uintptr_t to) { return from > to ? from - to : to - from; }

struct Base {
    std::uintptr_t savedBase, savedBudget;
    Base(std::uintptr_t base, std::uintptr_t budget) : savedBase(stackBase), savedBudget(stackBudget) {
        stackBase = base;
        stackBudget = budget;
    }
    ~Base() {
        stackBase = savedBase;
        stackBudget = savedBudget;
    }
};

} // namespace

void deepCall(const std::function<void()> &body) {
    const std::uintptr_t here = stackHere();
    if (!stackBase) {
        Base base(here, callerBudget);
        body();
        return;
    }
    if (used(stackBase, here) < stackBudget) {
        body();
        return;
    }
    std::exception_ptr failure;
    std::unique_ptr<QThread> t(QThread::create([&] {
        Base base(stackHere(), ownStack - ownMargin);
        try {
            body();
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    t->setStackSize(ownStack);
    t->start();
    t->wait();
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace vesk::db::local
