#!/usr/bin/python3
"""Runs a Linux program for a Windows test under Wine, for as long as the test holds on to it.

Wine starts a Linux program from a Windows one but hands back no process to wait on or end; so
ChildProcess_win.cpp starts this instead, listening on 127.0.0.1:PORT first:

    beside_wine.py PORT LOG [NAME=VALUE ...] -- PROGRAM [ARGUMENT ...]

It connects to PORT, then runs PROGRAM in a process group of its own, with the environment given
(or its own when none is), its standard input empty, its output and errors appended to LOG, as
are this script's own: nothing holds the test's output open. When the program ends, its exit
status (128 + the signal that ended it) goes to the test as one line. When the test closes the
connection, or dies, the whole group is killed and this ends too.
"""

import os
import signal
import socket
import subprocess
import sys
import threading


def main():
    port, log = int(sys.argv[1]), sys.argv[2]
    split = sys.argv.index("--")
    environment = dict(variable.split("=", 1) for variable in sys.argv[3:split]) or None
    command = sys.argv[split + 1:]
    output = os.open(log, os.O_WRONLY | os.O_CREAT | os.O_APPEND, 0o600)
    os.dup2(os.open(os.devnull, os.O_RDONLY), 0)
    os.dup2(output, 1)
    os.dup2(output, 2)
    test = socket.create_connection(("127.0.0.1", port))
    try:
        program = subprocess.Popen(command, env=environment, start_new_session=True)
    except OSError as error:
        print(f"cannot start {command[0]}: {error}", flush=True)
        test.sendall(b"127\n")
        return

    def tell_the_end():
        status = program.wait()
        try:
            test.sendall(f"{status if status >= 0 else 128 - status}\n".encode())
        except OSError:
            pass

    threading.Thread(target=tell_the_end, daemon=True).start()
    try:
        while test.recv(64):
            pass
    except OSError:  # reset rather than closed
        pass
    try:
        os.killpg(program.pid, signal.SIGKILL)
    except ProcessLookupError:
        pass
    program.wait()


if __name__ == "__main__":
    main()
