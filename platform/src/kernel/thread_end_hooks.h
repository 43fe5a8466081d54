// Work other areas do on a thread that is ending, before its handle is
// signalled: a thread that waits on the handle finds that work done.
#pragma once

namespace kernel {

// Registers a hook (once per area; a few at most). Hooks run on the ending
// thread, in the order registered, when it returns from its start routine or
// calls ExitThread, after its stack and later thread-local objects are gone
// and before its handle is signalled. They do not run when the process exits
// (exit() on any thread): the other threads may still use what they hold.
void add_thread_end_hook(void (*hook)());

}  // namespace kernel
