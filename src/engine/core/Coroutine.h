#pragma once

// The one place that includes the coroutine header: older libc++ (emscripten's) still keeps it
// under <experimental/coroutine>.
#if __has_include(<coroutine>)
#include <coroutine>
namespace sr::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
}  // namespace sr::coro
#else
#include <experimental/coroutine>
namespace sr::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
}  // namespace sr::coro
#endif
