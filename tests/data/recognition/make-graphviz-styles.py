#!/usr/bin/python3
"""Draws Graphviz table drawings in styles that schema documentation and
modelling tools use besides the ruled grid: rounded tables without cell
borders, coloured header bands with white titles, italic grey types beside
right-aligned key marks, and wide type columns with enum boxes listing their
values; some edges carry a label. Each style is drawn twice from made-up
schemas, as a tuning picture (-tune-) and a scored one (-score-), as SVG
(dot -Tsvg) and PNG (dot -Tpng, 96 dpi). Writes each picture's truth beside
it: titles, columns, types and keys, the links from their One table to
their Many table, boxes in the picture's own units ("size" gives its width
and height). Run in this folder: ./make-graphviz-styles.py (needs dot)."""

import json
import random
import re
import struct
import subprocess
import xml.etree.ElementTree as ElementTree

WORDS = ["account", "address", "album", "artist", "asset", "audit", "batch", "booking", "branch", "budget",
         "carrier", "category", "claim", "contract", "course", "customer", "device", "doctor", "driver",
         "employee", "event", "grade", "image", "invoice", "issue", "item", "lesson", "loan", "member", "note",
         "order", "patient", "payment", "permission", "playlist", "policy", "product", "project", "reading",
         "recipe", "region", "repair", "review", "role", "room", "route", "sensor", "session", "shipment",
         "stock", "student", "supplier", "tag", "task", "ticket", "token", "track", "vehicle", "vendor", "venue"]
SUFFIX = ["item", "line", "log", "map", "history", "link"]
FIELDS = [("name", "varchar(120)"), ("title", "text"), ("email", "varchar(320)"), ("created_at", "timestamp"),
          ("updated_at", "timestamptz"), ("amount", "numeric(12,2)"), ("quantity", "integer"),
          ("description", "text"), ("code", "char(8)"), ("starts_on", "date"), ("is_active", "boolean"),
          ("notes", "text"), ("price", "numeric(10,2)"), ("phone", "varchar(32)"), ("rating", "smallint"),
          ("slug", "varchar(80)"), ("level", "int"), ("reference", "uuid"), ("total", "numeric"),
          ("paid_at", "timestamp"), ("label", "varchar(64)"), ("sort_order", "int"), ("metadata", "jsonb"),
          ("image_url", "text"), ("is_internal", "bool"), ("item_count", "int4")]
UNIQUE = {"email", "code", "slug", "reference"}
ENUM_VALUES = ["pending", "active", "in_progress", "on_hold", "closed", "cancelled", "draft", "issued",
               "paid", "overdue", "archived", "invited", "locked", "idle", "failed", "refunded"]
LABELS = ["has", "owns", "places", "belongs to", "lists", "refers to", "contains"]


def esc(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")


def schema(seed, count, enums):
    rnd = random.Random(seed)
    pool = WORDS[:]
    rnd.shuffle(pool)
    names = []
    for w in pool:
        if len(names) == count:
            break
        names.append(w + "_" + rnd.choice(SUFFIX) if rnd.random() < 0.25 else w)
    tables, links = [], []
    for i, name in enumerate(names):
        cols = [["id", rnd.choice(["bigint", "uuid", "int"]), "PK"]]
        parents = rnd.sample(range(i), min(i, rnd.choice([0, 1, 1, 2]))) if i else []
        for p in parents:
            cols.append([names[p].split("_")[0] + "_id", cols[0][1] if rnd.random() < 0.3 else "bigint", "FK"])
            links.append((p, i))
        for field, kind in rnd.sample(FIELDS, rnd.randint(2, 6)):
            cols.append([field, kind, "UK" if field in UNIQUE and rnd.random() < 0.5 else ""])
        tables.append({"title": name, "columns": cols, "enum": False})
    for k in range(enums):
        owner = rnd.randrange(len(tables))
        ename = tables[owner]["title"].split("_")[0] + "_status"
        if any(t["title"] == ename for t in tables):
            continue
        values = rnd.sample(ENUM_VALUES, rnd.randint(3, 6))
        tables.append({"title": ename, "columns": [[v, "enum", ""] for v in values], "enum": True})
        tables[owner]["columns"].append(["status", ename, ""])
        links.append((len(tables) - 1, owner))
    return tables, links


def rounded(t, font):
    rows = ['<tr><td colspan="2" align="center"><b>%s</b></td></tr>' % esc(t["title"]),
            '<tr><td colspan="2" height="1" bgcolor="#888888"></td></tr>' if not t["enum"] else
            '<tr><td colspan="2"><font point-size="9" color="#777777">enum</font></td></tr>']
    for name, kind, key in t["columns"]:
        if t["enum"]:
            rows.append('<tr><td align="left" port="%s">%s</td><td></td></tr>' % (name, esc(name)))
        else:
            rows.append('<tr><td align="left" port="%s">%s</td><td align="left"><font color="#555555">%s</font>'
                        '</td></tr>' % (name, esc(name), esc(kind)))
    return ('<table style="rounded" border="1" cellborder="0" cellspacing="0" cellpadding="4" color="#555555"'
            ' bgcolor="#FFFDF4">%s</table>' % "".join(rows))


def banded(t, font):
    colour = "#7A3E00" if t["enum"] else "#1F4E79"
    rows = ['<tr><td colspan="3" bgcolor="%s" align="left"><font color="white"><b>%s</b></font></td></tr>'
            % (colour, esc(t["title"]))]
    for name, kind, key in t["columns"]:
        rows.append('<tr><td align="left"><font color="#8A6D00">%s</font></td><td align="left" port="%s">%s</td>'
                    '<td align="left">%s</td></tr>' % (key or " ", name, esc(name), esc(kind)))
    return ('<table border="1" cellborder="0" cellspacing="0" cellpadding="4" color="%s">%s</table>'
            % (colour, "".join(rows)))


def italic(t, font):
    rows = ['<tr><td colspan="3" bgcolor="#E8E8E8"><b>%s</b></td></tr>' % esc(t["title"])]
    for name, kind, key in t["columns"]:
        rows.append('<tr><td align="left" port="%s">%s</td><td align="left"><i><font color="#666666">%s</font></i>'
                    '</td><td align="right"><font point-size="9">%s</font></td></tr>' % (name, esc(name), esc(kind), key or " "))
    return ('<table border="1" cellborder="0" cellspacing="0" cellpadding="3" color="#444444">%s</table>'
            % "".join(rows))


def wide(t, font):
    rows = ['<tr><td colspan="2" bgcolor="#DDEEDD" border="1"><b>%s</b></td></tr>' % esc(t["title"])]
    for name, kind, key in t["columns"]:
        if t["enum"]:   # the kind first, as the values of a type are listed
            rows.append('<tr><td align="left" width="70"><font color="#666666">%s</font></td>'
                        '<td align="left" port="%s">%s</td></tr>' % (kind, name, esc(name)))
        else:
            rows.append('<tr><td align="left" port="%s">%s</td><td align="left" width="170">%s</td></tr>'
                        % (name, esc(name + (" (%s)" % key if key else "")), esc(kind)))
    return ('<table border="1" cellborder="0" cellspacing="0" cellpadding="4">%s</table>' % "".join(rows))


# stem, painter, font, size, rankdir, tables, enums, edge labels, seed
DRAWINGS = [
    ("gvstyle-rounded-tune", rounded, "Liberation Sans", 12, "LR", 9, 1, False, 11),
    ("gvstyle-rounded-score", rounded, "DejaVu Sans", 11, "TB", 14, 2, True, 12),
    ("gvstyle-bands-tune", banded, "DejaVu Sans", 12, "TB", 12, 1, True, 21),
    ("gvstyle-bands-score", banded, "Liberation Sans", 13, "LR", 8, 1, False, 22),
    ("gvstyle-italic-tune", italic, "Liberation Serif", 13, "LR", 10, 1, True, 31),
    ("gvstyle-italic-score", italic, "Liberation Sans", 12, "TB", 16, 2, False, 32),
    ("gvstyle-italicsans-tune", italic, "DejaVu Sans", 11, "TB", 12, 1, False, 33),
    ("gvstyle-italicsans-score", italic, "Liberation Sans", 13, "LR", 11, 1, True, 34),
    ("gvstyle-wide-tune", wide, "Liberation Sans", 12, "TB", 8, 2, False, 41),
    ("gvstyle-wide-score", wide, "DejaVu Sans", 11, "LR", 11, 2, True, 42),
]


def boxes_of(svg_path):
    svg = ElementTree.parse(svg_path).getroot()
    ns = {"s": "http://www.w3.org/2000/svg"}
    width = float(re.match(r"[\d.]+", svg.get("width")).group(0))
    height = float(re.match(r"[\d.]+", svg.get("height")).group(0))
    graph = svg.find("s:g", ns)
    tx, ty = (float(v) for v in re.search(r"translate\(([-\d.]+) ([-\d.]+)\)", graph.get("transform")).groups())
    boxes = {}
    for node in graph.findall("s:g[@class='node']", ns):
        points = []
        for polygon in node.findall(".//s:polygon", ns):
            values = [float(v) for v in re.split(r"[ ,]+", polygon.get("points").strip())]
            points += list(zip(values[0::2], values[1::2]))
        for path in node.findall(".//s:path", ns):
            values = [float(v) for v in re.findall(r"-?[\d.]+", path.get("d"))]
            points += list(zip(values[0::2], values[1::2]))
        xs, ys = [x + tx for x, _ in points], [y + ty for _, y in points]
        boxes[node.find("s:title", ns).text] = (min(xs), min(ys), max(xs) - min(xs), max(ys) - min(ys))
    return (width, height), boxes


def png_size(path):
    with open(path, "rb") as f:
        return struct.unpack(">II", f.read(24)[16:24])


def write_truth(path, source, tables, links, boxes, factor, size, painter):
    compact = lambda v: json.dumps(v, separators=(",", ":"))
    entities = []
    for t in tables:
        x, y, w, h = boxes[t["title"]]
        entity = {"title": t["title"], "attributes": [c[0] for c in t["columns"]],
                  "types": [c[1] for c in t["columns"]], "keys": [c[2] for c in t["columns"]],
                  "box": [round(x * factor, 1), round(y * factor, 1), round(w * factor, 1), round(h * factor, 1)]}
        if painter is rounded:   # no key marks, and an enum's values show no type
            del entity["keys"]
            if t["enum"]:
                entity["types"] = ["" for _ in t["columns"]]
        entities.append(entity)
    with open(path, "w") as f:
        f.write('{"source":"%s","size":%s,\n"entities":[\n' % (source, compact(list(size)))
                + ",\n".join(compact(e) for e in entities) + '\n],\n"links":'
                + compact([[a, b] for a, b in links]) + "}\n")


for stem, painter, font, size, rankdir, count, enums, labels, seed in DRAWINGS:
    tables, links = schema(seed, count, enums)
    rnd = random.Random(seed * 7)
    dot = 'digraph "%s" {\n' % stem
    dot += '  graph [rankdir=%s, fontname="%s", nodesep=0.5, ranksep=0.9];\n' % (rankdir, font)
    dot += '  node [shape=plaintext, fontsize=%d, fontname="%s"];\n' % (size, font)
    dot += '  edge [fontsize=%d, fontname="%s", color="#555555"];\n' % (size - 2, font)
    for t in tables:
        dot += '  "%s" [label=<%s>];\n' % (t["title"], painter(t, font))
    for one, many in links:
        label = ', label="%s"' % rnd.choice(LABELS) if labels and rnd.random() < 0.6 else ""
        dot += '  "%s" -> "%s" [dir=both, arrowtail=teetee, arrowhead=crow%s];\n' % (
            tables[one]["title"], tables[many]["title"], label)
    dot += "}\n"
    with open(stem + ".dot", "w") as f:
        f.write(dot)
    subprocess.run(["dot", "-Tsvg", "-o", stem + "-svg.svg", stem + ".dot"], check=True)
    subprocess.run(["dot", "-Tpng", "-o", stem + "-png.png", stem + ".dot"], check=True)
    (sw, sh), boxes = boxes_of(stem + "-svg.svg")
    pw, ph = png_size(stem + "-png.png")
    source = "%s.dot, drawn with dot (Graphviz 2.43.0)" % stem
    write_truth(stem + "-svg.json", source, tables, links, boxes, 1.0, (sw, sh), painter)
    write_truth(stem + "-png.json", source, tables, links, boxes, pw / sw, (pw, ph), painter)
