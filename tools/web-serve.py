#!/usr/bin/python3
"""Serves the web page on this machine only, as make web-serve does:

    tools/web-serve.py DIR PORT

DIR on 127.0.0.1:PORT, with the two headers that make the page
cross-origin isolated (Cross-Origin-Opener-Policy: same-origin,
Cross-Origin-Embedder-Policy: require-corp), so that its download encodes
on threads. Any static host serves the page without them; its download then
runs on one thread."""

import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def end_headers(self):
        self.send_header('Cross-Origin-Opener-Policy', 'same-origin')
        self.send_header('Cross-Origin-Embedder-Policy', 'require-corp')
        super().end_headers()


def main():
    if len(sys.argv) != 3:
        sys.exit('usage: web-serve.py DIR PORT')
    handler = functools.partial(Handler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(('127.0.0.1', int(sys.argv[2])), handler)
    print('picshow: http://127.0.0.1:%d/' % server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == '__main__':
    main()
