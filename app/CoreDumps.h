#pragma once

// The window holds the cookie, a password, in its memory; a core dump or a debugger attached by
// another process of the same user would carry it off. Switches core dumps off and makes the
// process not dumpable, which also keeps its /proc files and ptrace from other processes of the
// user. Builds whose leak checker must attach to the process (TAVO_LEAK_CHECKER_ATTACHES) keep it
// dumpable. On Windows: no crash report or dump of the process, and no other process of the user
// may read its memory. Throws std::system_error if the system refuses.
void forbidCoreDumps();
