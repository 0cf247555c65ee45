#!/usr/bin/env python3
"""Runs a command beside a small check-in service on 127.0.0.1.

checkin_server.py ANSWER[,ANSWER...] -- COMMAND ARGS...

The service listens on a free loopback port and gives each request the next answer of the list
(the last one again once the list is used up):
  NUMBER   status 200 with the number as the body (a time in seconds since 1970)
  404      status 404 with a plausible time as the body, which must not count
  garbage  status 200 with a body that is not a time
  hangup   the connection is closed without an answer
The command runs with GAME_CHECKIN_URL pointing at the service; its exit status is this script's.
"""
import http.server
import os
import socketserver
import subprocess
import sys
import threading


def main() -> int:
    if len(sys.argv) < 4 or sys.argv[2] != "--":
        print(__doc__.strip(), file=sys.stderr)
        return 2
    answers = sys.argv[1].split(",")
    served = []

    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):  # noqa: N802 (the library's name)
            answer = answers[min(len(served), len(answers) - 1)]
            served.append(answer)
            if answer == "hangup":
                self.close_connection = True
                self.connection.close()
                return
            status, body = 200, answer
            if answer == "404":
                status, body = 404, "1700000000"
            elif answer == "garbage":
                body = "<html>busy</html>"
            data = body.encode()
            self.send_response(status)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)

        def log_message(self, fmt, *args):
            print("checkin service: " + fmt % args, file=sys.stderr)

    socketserver.TCPServer.allow_reuse_address = True
    with socketserver.TCPServer(("127.0.0.1", 0), Handler) as server:
        port = server.server_address[1]
        thread = threading.Thread(target=server.serve_forever, daemon=True)
        thread.start()
        env = dict(os.environ, GAME_CHECKIN_URL=f"http://127.0.0.1:{port}/time")
        status = subprocess.call(sys.argv[3:], env=env)
        server.shutdown()
    print(f"checkin service: answered {len(served)} request(s): {','.join(served)}")
    return status


if __name__ == "__main__":
    sys.exit(main())
