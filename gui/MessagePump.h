// The window messages of the GUI thread as the system's message functions see them, so that a
// program that waits while "pumping messages" keeps the windows alive.
#pragma once

// Lets PeekMessageA/DispatchMessageA reach the toolkit's events on the main thread.
void InstallMessagePump();
