#!/usr/bin/python3
"""A stand-in for the element service on the loopback interface, for the download
tests and for trying a download by hand.

    tools/element_server.py DIR [--port-file FILE]

It listens on 127.0.0.1 at a free port, prints "port N" (and writes N to FILE when
given) and answers GET /NORAD/elements/gp.php?GROUP=g&FORMAT=f with the file DIR/g.f.
Every request line is appended to DIR/requests.log as it arrived (still URL-encoded).
A few groups misbehave on purpose:

    missing        status 404 with an HTML page (any group without a file does too)
    empty          status 200 with no content
    cut-G          the first half of G's reply, announced with its full length
    cutraw-G       the first half of G's reply without a length, then the end of the
                   connection: only the content shows that it is cut
    silent         accepts the connection and never answers
    huge           51 MiB that begin like a two-line file, with their length
    hugeraw        the same without a length
    status-N-G     status N with G's reply (or the 404 page) as its body
    hops-N-G       a redirect to hops-(N-1)-G, status 301 and 302 in turn, with
                   hops-0-G being G itself
    notice         status 200 with an HTML page (a portal or a proxy's notice)
"""
import http.server
import os
import socketserver
import sys
import time
import urllib.parse

HUGE_SIZE = 51 * 1024 * 1024
NOTICE_PAGE = (b"<html>\n<head><title>Notice</title></head>\n<body>\n"
               b"<p>Please log in to use this network.</p>\n</body>\n</html>\n")
HUGE_HEAD = (b"NOAA 19\n"
             b"1 33591U 09005A   24001.50000000  .00000100  00000-0  80000-4 0  9990\n"
             b"2 33591  99.1000 100.0000 0014000 100.0000 260.0000 14.12500000 10000\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    data_dir = "."

    def log_message(self, fmt, *args):
        pass

    def do_GET(self):
        with open(os.path.join(self.data_dir, "requests.log"), "a") as log:
            log.write(self.path + "\n")
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query)
        group = query.get("GROUP", [""])[0]
        fmt = query.get("FORMAT", [""])[0]
        if group == "silent":
            # Hold the connection until the client gives up.
            while self.rfile.read(1):
                pass
            time.sleep(1)
            return
        if group in ("huge", "hugeraw"):
            self.send_huge(group == "huge")
            return
        if group == "empty":
            self.reply(200, b"")
            return
        if group == "notice":
            self.reply(200, NOTICE_PAGE, "text/html")
            return
        if group.startswith("hops-"):
            _, n, rest = group.split("-", 2)
            n = int(n)
            if n > 0:
                target = "/NORAD/elements/gp.php?" + urllib.parse.urlencode(
                    {"GROUP": "hops-%d-%s" % (n - 1, rest), "FORMAT": fmt})
                self.send_response(301 if n % 2 else 302)
                self.send_header("Location", target)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            group = rest
        status = 200
        if group.startswith("status-"):
            _, code, group = group.split("-", 2)
            status = int(code)
        mode = ""
        for prefix in ("cut-", "cutraw-"):
            if group.startswith(prefix):
                mode, group = prefix, group[len(prefix):]
        body = self.file_body(group, fmt)
        if body is None:
            page = (b"<html>\n<head><title>404 Not Found</title></head>\n<body>\n"
                    b"<h1>Not Found</h1>\n<p>No such group.</p>\n</body>\n</html>\n")
            self.reply(404 if status == 200 else status, page, "text/html")
        elif status != 200:
            self.reply(status, body)
        elif mode == "cut-":
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        elif mode == "cutraw-":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
        else:
            self.reply(200, body)

    def file_body(self, group, fmt):
        name = os.path.basename(group + "." + fmt)
        try:
            with open(os.path.join(self.data_dir, name), "rb") as f:
                return f.read()
        except OSError:
            return None

    def reply(self, status, body, ctype="text/plain"):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def send_huge(self, with_length):
        self.send_response(200)
        if with_length:
            self.send_header("Content-Length", str(HUGE_SIZE))
        else:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()
        try:
            self.wfile.write(HUGE_HEAD)
            left = HUGE_SIZE - len(HUGE_HEAD)
            chunk = b"x" * 69 + b"\n"
            block = chunk * 1000
            while left > 0:
                piece = block[:left]
                self.wfile.write(piece)
                left -= len(piece)
        except OSError:
            pass


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    Handler.data_dir = sys.argv[1]
    port_file = None
    if len(sys.argv) >= 4 and sys.argv[2] == "--port-file":
        port_file = sys.argv[3]
    server = Server(("127.0.0.1", 0), Handler)
    port = server.server_address[1]
    print("port %d" % port, flush=True)
    if port_file:
        tmp = port_file + ".%d" % os.getpid()
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.rename(tmp, port_file)
    # Runs until a signal ends it.
    server.serve_forever()

if __name__ == "__main__":
    main()
