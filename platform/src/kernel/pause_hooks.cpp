/*
 * Keeps the installed hooks in one atomic pointer: the release store and acquire load let readers
 * see the table filled in.
 */
#include "kernel/pause_hooks.h"

#include <atomic>

namespace kernel {
namespace {
std::atomic<const PauseHooks*> installed{nullptr};
}

void install_pause_hooks(const PauseHooks* hooks) { installed.store(hooks, std::memory_order_release); }

const PauseHooks* pause_hooks() { return installed.load(std::memory_order_acquire); }

}  // namespace kernel
