// Running work on the GTK main thread from command threads. Command threads
// may wait for the main thread; the main thread never waits for them.
#pragma once

#include <glib.h>

#include <functional>
#include <future>
#include <utility>

namespace tessary::gtk {

template <typename F>
auto on_main(F&& f) -> decltype(f()) {
  using R = decltype(f());
  if (g_main_context_is_owner(g_main_context_default())) return f();
  std::packaged_task<R()> task(std::forward<F>(f));
  auto result = task.get_future();
  g_main_context_invoke(
      nullptr,
      [](gpointer data) -> gboolean {
        (*static_cast<std::packaged_task<R()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      &task);
  return result.get();
}

// Starts work on the main thread that finishes later (a dialog), and waits
// for its answer. Only for command threads.
template <typename R>
R on_main_later(const std::function<void(std::function<void(R)>)>& start) {
  auto promise = std::make_shared<std::promise<R>>();
  auto result = promise->get_future();
  on_main([&] { start([promise](R value) { promise->set_value(std::move(value)); }); });
  return result.get();
}

}  // namespace tessary::gtk
