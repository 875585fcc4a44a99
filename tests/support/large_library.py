"""The large library the start-up case and benchmark read: one bar of
280,000 links (about 60 MB), the first three of them in the panel."""

import json
import uuid


def write_large_library(path, count=280000):
    with open(path, "w") as f:
        f.write('{"schemaVersion": 1, "shortcuts": [')
        for n in range(count):
            f.write((", " if n else "") + json.dumps(
                {"id": str(uuid.uuid4()).upper(), "name": "Page %d" % n, "isInMenuBar": n < 3,
                 "target": {"kind": "url", "url": "https://site-%d.example/a/longer/path/to/a/page/%d" % (n, n)}}))
        f.write("]}")
