"""A web server on loopback for the cases' pages, each a known colour, and
a picture of one colour for an icon."""

import http.server
import threading

PAGES = {
    "/": """<!doctype html><html><head><title>Magenta</title></head>
<body style="margin:0;background:#ff00ff;height:100vh">
<a href="/second" target="_blank" style="display:block;font-size:40px;padding:20px;color:#000">Open the second</a>
</body></html>""",
    "/second": """<!doctype html><html><head><title>Green</title></head>
<body style="margin:0;background:#00ff00;height:100vh"></body></html>""",
}

# A walk of pages, each one link over the whole page to the next, in turn
# magenta and green.
WALK = """<!doctype html><html><head><title>Step %d</title></head>
<body style="margin:0;background:%s"><a href="/walk/%d" style="display:block;height:100vh"></a></body></html>"""

# A page of four blue links with gaps between them, all to the next page,
# in turn magenta and green; each link's address tells it from the others.
LINKS = """<!doctype html><html><head><title>Links %d</title><style>
body{margin:0;background:%s;height:100vh}
a{position:absolute;display:block;width:140px;height:80px;background:#0000ff}
</style></head><body>%s</body></html>"""
LINK_SPOTS = ((20, 20), (200, 20), (20, 140), (200, 140))


def solid_png(colour, side=32):
    """A square PNG of one colour, (r, g, b)."""
    import struct
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff)
    row = b"\x00" + bytes(colour) * side
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(row * side)) + chunk(b"IEND", b""))


# A picture for an icon: pure magenta.
PICTURE = "/picture.png"
PICTURE_COLOUR = (255, 0, 255)

# A magenta page with a picture of its own and one at an address the
# build's blocking rules block ("/app.php/ads/"), both small.
AD = "/app.php/ads/banner.png"
OWN_PICTURE = "/own.png"
PAGES["/with-an-ad"] = """<!doctype html><html><head><title>Magenta</title></head>
<body style="margin:0;background:#ff00ff;height:100vh">
<img src="%s" width="4" height="4"><img src="%s" width="4" height="4"></body></html>""" % (OWN_PICTURE, AD)


# An orange page that asks the browser's bar for its own colour.
ORANGE = (0xff, 0x95, 0x00)
PAGES["/orange"] = """<!doctype html><html><head><title>Orange</title>
<meta name="theme-color" content="#ff9500"></head>
<body style="margin:0;background:#ff9500;height:100vh">Some words on an orange page</body></html>"""


def _page(path):
    if path.startswith("/walk/") and path[6:].isdigit():
        step = int(path[6:])
        return WALK % (step, "#ff00ff" if step % 2 else "#00ff00", step + 1)
    if path.startswith("/links/") and path[7:].isdigit():
        step = int(path[7:])
        links = "".join('<a href="/links/%d?from=%d" style="left:%dpx;top:%dpx"></a>' % (step + 1, index, x, y)
                        for index, (x, y) in enumerate(LINK_SPOTS))
        return LINKS % (step, "#ff00ff" if step % 2 else "#00ff00", links)
    return PAGES.get(path)


class _Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        self.server.requests.append(self.path)
        if self.path.split("?")[0] in (PICTURE, AD, OWN_PICTURE):
            data = solid_png(PICTURE_COLOUR)
            self.send_response(200)
            self.send_header("Content-Type", "image/png")
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            self.wfile.write(data)
            return
        body = _page(self.path.split("?")[0])
        if body is None:
            self.send_error(404)
            return
        data = body.encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def log_message(self, *arguments):
        pass


class LoopbackServer:
    def __init__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Handler)
        # Every path asked for, in order (appending to a list is atomic).
        self.server.requests = []
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    @property
    def requests(self):
        return list(self.server.requests)

    def close(self):
        self.server.shutdown()
        self.server.server_close()
