#!/usr/bin/env python3
"""Serves the page's site on this machine only, as a static host would.

Usage: serve.py [--isolated] PORT DIRECTORY. PORT 0 lets the system choose; the line it prints
names the port taken. --isolated sends the two headers that isolate the page from other
origins, with which the page shares memory with the game's Worker.
"""
import argparse
import functools
import http.server

ISOLATION = {
    'Cross-Origin-Opener-Policy': 'same-origin',
    'Cross-Origin-Embedder-Policy': 'require-corp',
}


class SiteHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.js': 'text/javascript'}

    def __init__(self, *args, isolated, **kwargs):
        self.isolated = isolated
        super().__init__(*args, **kwargs)

    def end_headers(self):
        if self.isolated:
            for name, value in ISOLATION.items():
                self.send_header(name, value)
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--isolated', action='store_true')
    parser.add_argument('port', type=int)
    parser.add_argument('directory')
    options = parser.parse_args()
    handler = functools.partial(SiteHandler, directory=options.directory,
                                isolated=options.isolated)
    with http.server.ThreadingHTTPServer(('127.0.0.1', options.port), handler) as server:
        port = server.server_address[1]
        kind = 'cross-origin isolated' if options.isolated else 'plain'
        print(f'Serving the site ({kind}) on http://127.0.0.1:{port}/ (port {port})', flush=True)
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == '__main__':
    main()
