#!/usr/bin/env python3
"""Writes Mermaid erDiagram texts in two naming styles (camelCase and
snake_case), with enum tables, drawn keys (PK, FK, UK, PK and FK together)
and relationship labels, and their truth (titles, columns, keys, links).

With --render MMDC PUPPETEER_CONFIG OUT it also draws every diagram in the
themes, backgrounds and scales listed below (mermaid-cli and a Chromium are
needed only then) and writes the truth of every picture beside it, boxes in
the picture's own pixels ("size" gives its width and height)."""
import json, os, random, re, struct, subprocess, sys

SNAKE = ["account", "ledger", "entry", "invoice", "payment", "vendor", "customer", "order", "product",
         "stock", "warehouse", "shipment", "carrier", "employee", "department", "project", "task", "budget",
         "region", "branch", "contract", "policy", "claim", "member", "plan", "visit", "doctor", "patient",
         "room", "booking", "event", "ticket", "venue", "artist", "track", "album", "playlist", "course",
         "student", "lesson", "grade", "author", "book", "loan", "review", "tag", "category", "device",
         "sensor", "reading", "alert", "route", "stop", "driver", "vehicle", "repair", "part", "supplier",
         "batch", "recipe", "menu", "shift", "role", "permission", "session", "token", "audit", "note",
         "file", "image", "issue", "item", "index", "import", "inbox", "insight", "incident", "interval"]
SUFFIX = ["item", "line", "type", "log", "map", "rule", "history", "info", "index", "link"]
TYPES = ["int", "bigint", "uuid", "varchar", "text", "string", "date", "timestamp", "boolean", "decimal",
         "numeric", "float", "json", "char", "smallint", "datetime", "money", "Int", "String", "DateTime",
         "Boolean", "Float", "ID"]
COMMENTS = ["set by the import", "null until posted", "ISO 4217 code", "in minor units", "soft delete",
            "first seen", "kept for audit", "unique per branch", "local time", "computed nightly",
            "optional", "free text", "status of the row", "Initial value", "In days"]
FIELDS = ["name", "code", "status", "amount", "created_at", "updated_at", "description", "email", "phone",
          "total", "quantity", "price", "label", "starts_on", "ends_on", "is_active", "notes", "reference",
          "balance", "weight", "title", "score", "sort_order", "posted_at", "external_ref", "kind", "level",
          "item_count", "is_internal", "image_url", "index_no", "iban"]
UNIQUE = {"email", "code", "reference", "external_ref", "iban", "phone"}
LABELS = ["has", "holds", "owns", "posts", "provides", "contains", "belongs to", "is billed by",
          "places", "lists", "FOREIGN KEY (owner_id)", "refers to", "Includes", "In"]
ENUM_VALUES = ["PENDING", "ACTIVE", "IN_PROGRESS", "ON_HOLD", "CLOSED", "CANCELLED", "DRAFT", "ISSUED",
               "PAID", "OVERDUE", "ARCHIVED", "INVITED", "LOCKED", "IDLE"]


def camel(words, upper):
    s = "".join(w[:1].upper() + w[1:] for w in words)
    return s if upper else s[:1].lower() + s[1:]


def style_name(snake, style, upper=False):
    return snake if style == "snake" else camel(snake.split("_"), upper)


def diagram(seed, tables, style, comment_share, links_per, enums):
    rnd = random.Random(seed)
    pool = SNAKE[:]
    rnd.shuffle(pool)
    names = []
    while len(names) < tables - enums:
        a = pool[len(names) % len(pool)]
        n = a if len(names) < len(pool) else a + "_" + rnd.choice(SNAKE)
        if rnd.random() < 0.3:
            n = a + "_" + rnd.choice(SUFFIX)
        if n not in names:
            names.append(n)
    enum_names = []
    for k in range(enums):
        n = rnd.choice(names).split("_")[0] + rnd.choice(["_status", "_kind", "_state"])
        if n not in enum_names and n not in names:
            enum_names.append(n)
    lines, links, ents = ["erDiagram"], [], []
    title = lambda n: style_name(n, style, upper=True)
    col = lambda n: style_name(n, style)
    enum_owner = {e: names[rnd.randrange(len(names))] for e in enum_names}
    for e in enum_names:
        values = rnd.sample(ENUM_VALUES, rnd.randint(3, 6))
        attrs = [("string", v, "", "") for v in values]
        ents.append((title(e), attrs))
    for i, n in enumerate(names):
        idname = col(n.split("_")[0] + "_id") if rnd.random() < 0.5 else "id"
        attrs = [[rnd.choice(["bigint", "uuid", "int", "Int", "ID"]), idname, "PK", ""]]
        parents = []
        if i > 0:
            for _ in range(rnd.randint(0, links_per)):
                p = names[rnd.randrange(0, i)]
                if p not in parents:
                    parents.append(p)
        join = len(parents) >= 2 and rnd.random() < 0.3
        if join:   # a join table: its key is made of its parents' keys
            attrs = []
        for p in parents:
            c = rnd.choice(COMMENTS) if rnd.random() < comment_share else ""
            attrs.append(["bigint", col(p + "_id"), "PK, FK" if join else "FK", c])
        for e, owner in enum_owner.items():
            if owner == n:
                attrs.append([title(e), col(e.split("_")[-1]), "", ""])
        used = set(a[1] for a in attrs)
        for _ in range(rnd.randint(2, 7)):
            f = rnd.choice(FIELDS)
            f2 = col(f)
            if f2 in used:
                continue
            used.add(f2)
            t = rnd.choice(TYPES)
            if t == "varchar" and rnd.random() < 0.5:
                t = "varchar(%d)" % rnd.choice([20, 40, 255])
            key = "UK" if f in UNIQUE and rnd.random() < 0.6 else ""
            attrs.append([t, f2, key, rnd.choice(COMMENTS) if rnd.random() < comment_share else ""])
        ents.append((title(n), [tuple(a) for a in attrs]))
        for p in parents:
            label = rnd.choice(LABELS)
            if rnd.random() < 0.3:
                links.append((title(n), rnd.choice(["}o--||", "}|--||"]), title(p), label, title(p), title(n)))
            else:
                links.append((title(p), rnd.choice(["||--o{", "||--|{", "|o--o{"]), title(n), label, title(p), title(n)))
    for e, owner in enum_owner.items():
        links.append((title(e), "||--o{", title(owner), rnd.choice(["is state of", "describes", "types"]),
                      title(e), title(owner)))
    order = list(range(len(ents)))
    rnd.shuffle(order)
    for k in order:
        t, attrs = ents[k]
        lines.append("    %s {" % t)
        for ty, f, key, c in attrs:
            s = "        %s %s" % (ty, f)
            if key:
                s += " " + key
            if c:
                s += ' "%s"' % c
            lines.append(s)
        lines.append("    }")
    for a, card, b, label, one, many in links:
        lines.append('    %s %s %s : "%s"' % (a, card, b, label))
    truth = {"entities": [{"title": t, "attributes": [a[1] for a in attrs], "types": [a[0] for a in attrs],
                           "keys": [a[2].replace(" ", "") for a in attrs]} for t, attrs in ents],
             "links": [{"one": one, "many": many} for _, _, _, _, one, many in links]}
    return "\n".join(lines) + "\n", truth


# name: (seed, tables, naming, comment share, parents per table, enum tables)
SETS = {
    "tune-shop-7": (108, 7, "camel", 0.4, 2, 1),
    "tune-clinic-16": (102, 16, "snake", 0.3, 2, 2),
    "tune-fleet-34": (103, 34, "camel", 0.3, 2, 3),
    "tune-bank-62": (104, 62, "snake", 0.25, 2, 4),
    "score-press-5": (205, 5, "snake", 0.5, 2, 1),
    "score-hotel-12": (202, 12, "camel", 0.4, 2, 2),
    "score-games-27": (203, 27, "snake", 0.3, 2, 2),
    "score-erp-80": (204, 80, "camel", 0.2, 2, 5),
}
# Each half holds every theme on white and transparent paper at scale 2 (its
# two smaller diagrams) and at scale 1 (its larger two; the largest drawn
# twice only, to keep the pictures few megabytes). The SVG of the renders
# marked so is kept too.
SMALL_A = [("default", "white", 2), ("dark", "transparent", 2), ("forest", "white", 2), ("neutral", "transparent", 2)]
SMALL_B = [("default", "transparent", 2), ("dark", "white", 2), ("forest", "transparent", 2), ("neutral", "white", 2)]
LARGE_A = [(t, b, 1) for t, b, _ in SMALL_A]
LARGE_B = [("dark", "white", 1), ("forest", "transparent", 1)]
RENDERS = {}
for half in ("tune", "score"):
    names = sorted([n for n in SETS if n.startswith(half)], key=lambda n: SETS[n][1])
    for name, renders in zip(names, (SMALL_A, SMALL_B, LARGE_A, LARGE_B)):
        RENDERS[name] = renders
# (the diagram's rank by size in its half, theme and paper)
SVG_KEPT = {(0, "default", "white"), (1, "forest", "transparent"), (2, "dark", "transparent")}


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    return struct.unpack(">II", head[16:24])


def svg_boxes(svg):
    s = open(svg).read()
    vb = [float(v) for v in re.search(r'viewBox="([^"]*)"', s).group(1).split()]
    out = {}
    for m in re.finditer(r'<g class="node default" id="my-svg-entity-(.+?)-\d+"[^>]*transform="translate\(([-\d.]+), ([-\d.]+)\)"><g class="outer-path"[^>]*><path d="M([-\d.]+) ([-\d.]+) L([-\d.]+) ([-\d.]+) L([-\d.]+) ([-\d.]+)', s):
        tx, ty = float(m.group(2)), float(m.group(3))
        x0, y0, x1, y1 = float(m.group(4)), float(m.group(5)), float(m.group(8)), float(m.group(9))
        out[m.group(1)] = (tx + x0 - vb[0], ty + y0 - vb[1], x1 - x0, y1 - y0)
    return vb, out


def write_truth(truth, boxes, factor, size, out):
    ents = []
    for e in truth["entities"]:
        x, y, w, h = boxes[e["title"]]
        ents.append(dict(e, box=[round(x * factor), round(y * factor), round(w * factor), round(h * factor)]))
    with open(out, "w") as o:
        o.write('{"size":%s,\n"entities":[\n' % json.dumps(list(size)))
        o.write(",\n".join(json.dumps(e, separators=(",", ":")) for e in ents))
        o.write('\n],\n"links":[\n')
        o.write(",\n".join(json.dumps(l, separators=(",", ":")) for l in truth["links"]))
        o.write("\n]}\n")


def render(mmdc, puppeteer, outdir):
    config = os.path.join(outdir, "mermaid-config.json")
    json.dump({"er": {"useMaxWidth": False}}, open(config, "w"))
    for name, renders in RENDERS.items():
        half = name.split("-")[0]
        rank = sorted([n for n in SETS if n.startswith(half)], key=lambda n: SETS[n][1]).index(name)
        truth = json.load(open(name + ".truth.json"))
        for theme, back, scale in renders:
            base = os.path.join(outdir, "mermaid-%s-%s-%s-s%d" % (name, theme, back[:5], scale))
            for ext, extra in (("svg", []), ("png", ["-s", str(scale)])):
                subprocess.run([mmdc, "-q", "-p", puppeteer, "-c", config, "-t", theme, "-b", back, "-i",
                                name + ".mmd", "-o", base + "." + ext] + extra, check=True)
            vb, boxes = svg_boxes(base + ".svg")
            w, h = png_size(base + ".png")
            write_truth(truth, boxes, w / vb[2], (w, h), base + ".json")
            # The SVG itself is read in user units.
            if (rank, theme, back) in SVG_KEPT:
                os.rename(base + ".svg", base + "-svg.svg")
                write_truth(truth, boxes, 1.0, (round(vb[2]), round(vb[3])), base + "-svg.json")
            else:
                os.remove(base + ".svg")


if __name__ == "__main__":
    for name, args in SETS.items():
        text, truth = diagram(*args)
        open(name + ".mmd", "w").write(text)
        json.dump(truth, open(name + ".truth.json", "w"), indent=1)
    if len(sys.argv) == 5 and sys.argv[1] == "--render":
        render(*sys.argv[2:5])
