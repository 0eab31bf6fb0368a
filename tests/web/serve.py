#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The browser build's folder served over HTTP on this machine, as a web
host would serve it: cross-origin isolated (the two headers with which a
browser lets the page share memory with its workers, and so run the
threaded build), or, with --plain, as a plain static host does, without
them (the page then runs its one-thread build). Every answer is fresh (no
caching), so that a rebuilt page is the one loaded.

    serve.py FOLDER [--port 8000] [--plain]

The tests and the benchmark use Server, which serves a folder from a thread
on a free port of 127.0.0.1.
"""

import argparse
import functools
import http.server
import threading

ISOLATION_HEADERS = {"Cross-Origin-Opener-Policy": "same-origin",
                     "Cross-Origin-Embedder-Policy": "require-corp"}


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript"}

    def __init__(self, *arguments, isolated, quiet, **options):
        self.isolated = isolated
        self.quiet = quiet
        super().__init__(*arguments, **options)

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *arguments):
        if not self.quiet:
            super().log_message(*arguments)


def server(folder, address, isolated=True, quiet=True):
    handler = functools.partial(Handler, directory=folder, isolated=isolated, quiet=quiet)
    return http.server.ThreadingHTTPServer(address, handler)


class Server:
    """A folder served on 127.0.0.1, on a free port, from a thread, for the
    length of a with-block."""

    def __init__(self, folder, isolated=True):
        self.folder = folder
        self.isolated = isolated

    def __enter__(self):
        self.httpd = server(self.folder, ("127.0.0.1", 0), self.isolated)
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()
        return self

    def url(self, path):
        return f"http://127.0.0.1:{self.httpd.server_address[1]}/{path}"

    def __exit__(self, *exception):
        self.httpd.shutdown()
        self.httpd.server_close()
        return False


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=8000)
    parser.add_argument("--plain", action="store_true",
                        help="without the cross-origin isolation headers")
    args = parser.parse_args()
    httpd = server(args.folder, ("127.0.0.1", args.port), not args.plain, quiet=False)
    kind = "plain (one thread)" if args.plain else "cross-origin isolated (every core)"
    print(f"VORTALIS at http://localhost:{args.port}/, {kind} (Ctrl+C stops it)", flush=True)
    try:
        httpd.serve_forever()
    except KeyboardInterrupt:
        pass
    httpd.server_close()


if __name__ == "__main__":
    main()
