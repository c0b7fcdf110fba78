#pragma once
// The C++ runtime's exception state of each thread, in a thread-local slot the module takes at
// load and gives back at unload (exception_state.cpp), so that loads and unloads without limit
// leave the host's process as it was.

namespace plugin {

// At load, before the first throw.
void takeExceptionState();
// A thread that ends: its state goes back.
void giveBackThreadExceptionState();
// At unload: the unloading thread's state and the slot go back; a later throw of the module's
// (a static destructor's) uses the loading thread's state.
void giveBackExceptionState();

}  // namespace plugin
