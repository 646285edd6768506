#!/usr/bin/env python3
# A stand-in for the tor program in the engine's tests: it reads the torrc the engine wrote, opens a
# control port on 127.0.0.1 with cookie authentication, says it has bootstrapped, and names as its SOCKS
# port the one in FAKE_TOR_SOCKS_PORT (a test's loopback SOCKS5 proxy). It reaches no network and ends
# when its controller's connection closes. It does not build circuits or check the commands' arguments.
import os
import socket
import sys


def torrc_values(path):
    values = {}
    with open(path) as f:
        for line in f:
            parts = line.strip().split(" ", 1)
            if len(parts) == 2:
                values[parts[0]] = parts[1].strip('"')
    return values


def main():
    torrc = sys.argv[sys.argv.index("-f") + 1]
    conf = torrc_values(torrc)
    data = conf["DataDirectory"]
    socks_port = int(os.environ["FAKE_TOR_SOCKS_PORT"])
    with open(os.path.join(data, "control_auth_cookie"), "wb") as f:
        f.write(os.urandom(32))
    listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    with open(conf["ControlPortWriteToFile"], "w") as f:
        f.write("PORT=127.0.0.1:%d\n" % listener.getsockname()[1])
    conn, _ = listener.accept()
    pending = b""
    while True:
        chunk = conn.recv(4096)
        if not chunk:
            return
        pending += chunk
        while b"\r\n" in pending:
            line, pending = pending.split(b"\r\n", 1)
            command = line.decode()
            if command == "GETINFO status/bootstrap-phase":
                reply = ('250-status/bootstrap-phase=NOTICE BOOTSTRAP PROGRESS=100 TAG=done SUMMARY="Done"\r\n'
                         "250 OK\r\n")
            elif command == "GETINFO net/listeners/socks":
                reply = '250-net/listeners/socks="127.0.0.1:%d"\r\n250 OK\r\n' % socks_port
            else:
                reply = "250 OK\r\n"
            conn.sendall(reply.encode())


if __name__ == "__main__":
    main()
