#!/usr/bin/env python3
"""Writes the hand-drawn draw.io files of this folder: ER tables in the styles
people draw them in, with the shapes and style strings of the editor's own
palettes. Each NAME.drawio has NAME.expected beside it, written by hand from
what the drawing shows: one line per table ("title: name:type[keys] | ...",
keys P primary, F foreign, U unique) and one per relationship
("from -> to startCard/endCard": 0 one, 1 many, 2 zero or one, 3 zero or many).
Pages marked compressed are stored as the editor stores them by default."""
import base64
import html
import os
import urllib.parse
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))

TABLE = ("shape=table;startSize=30;container=1;collapsible=1;childLayout=tableLayout;fixedRows=1;rowLines=0;"
         "fontStyle=1;align=center;resizeLast=1;html=1;")
ROW = ("shape=tableRow;horizontal=0;startSize=0;swimlaneHead=0;swimlaneBody=0;fillColor=none;collapsible=0;"
       "dropTarget=0;points=[[0,0.5],[1,0.5]];portConstraint=eastwest;top=0;left=0;right=0;bottom=0;")
CELL = ("shape=partialRectangle;connectable=0;fillColor=none;top=0;left=0;bottom=0;right=0;editable=1;"
        "overflow=hidden;whiteSpace=wrap;html=1;")
NAME_CELL = CELL + "align=left;spacingLeft=6;"
LIST = ("swimlane;fontStyle=0;childLayout=stackLayout;horizontal=1;startSize=26;horizontalStack=0;resizeParent=1;"
        "resizeParentMax=0;resizeLast=0;collapsible=1;marginBottom=0;html=1;")
TEXT_ROW = ("text;strokeColor=none;fillColor=none;align=left;verticalAlign=top;spacingLeft=4;spacingRight=4;"
            "overflow=hidden;rotatable=0;points=[[0,0.5],[1,0.5]];portConstraint=eastwest;whiteSpace=wrap;html=1;")
UML_CLASS = ("swimlane;fontStyle=1;align=center;verticalAlign=top;childLayout=stackLayout;horizontal=1;startSize=26;"
             "horizontalStack=0;resizeParent=1;resizeParentMax=0;resizeLast=0;collapsible=1;marginBottom=0;"
             "whiteSpace=wrap;html=1;")
UML_LINE = ("line;strokeWidth=1;fillColor=none;align=left;verticalAlign=middle;spacingTop=-1;spacingLeft=3;"
            "spacingRight=3;rotatable=0;labelPosition=right;points=[];portConstraint=eastwest;strokeColor=inherit;")
ENTITY_SWIMLANE = ("swimlane;childLayout=stackLayout;horizontal=1;startSize=30;horizontalStack=0;rounded=1;"
                   "fontSize=14;fontStyle=0;strokeWidth=2;resizeParent=0;resizeLast=1;shadow=0;dashed=0;"
                   "align=center;arcSize=4;whiteSpace=wrap;html=1;")
ENTITY_BODY = ("align=left;strokeColor=none;fillColor=none;spacingLeft=4;fontSize=12;verticalAlign=top;"
               "resizable=0;rotatable=0;part=1;")
HTML_BOX = "verticalAlign=top;align=left;overflow=fill;html=1;rounded=0;shadow=0;comic=0;labelBackgroundColor=none;"
ER_EDGE = "edgeStyle=entityRelationEdgeStyle;fontSize=12;html=1;endFill=0;startFill=0;"
ORTHO_EDGE = "edgeStyle=orthogonalEdgeStyle;rounded=0;orthogonalLoop=1;jettySize=auto;html=1;"


def escaped(value):
    """An attribute value as the editor writes it: line feeds as character references."""
    return html.escape(value, quote=True).replace("\n", "&#xa;")


class Page:
    def __init__(self):
        self.cells = []

    def vertex(self, cid, parent, value, style, x, y, w, h):
        self.cells.append(
            f'<mxCell id="{cid}" value="{escaped(value)}" style="{style}" vertex="1" '
            f'parent="{parent}"><mxGeometry x="{x}" y="{y}" width="{w}" height="{h}" as="geometry"/></mxCell>')

    def edge(self, cid, source, target, style, value="", labels=()):
        self.cells.append(
            f'<mxCell id="{cid}" value="{escaped(value)}" style="{style}" edge="1" parent="1" '
            f'source="{source}" target="{target}"><mxGeometry relative="1" as="geometry"/></mxCell>')
        for n, (text, at) in enumerate(labels):
            self.cells.append(
                f'<mxCell id="{cid}-l{n}" value="{escaped(text)}" style="edgeLabel;resizable=0;'
                f'html=1;align={"left" if at < 0 else "right"};verticalAlign=bottom;" vertex="1" connectable="0" '
                f'parent="{cid}"><mxGeometry x="{at}" relative="1" as="geometry"><mxPoint as="offset"/>'
                f'</mxGeometry></mxCell>')

    def loose_edge(self, cid, start, end, style):
        """A connector whose ends are attached to no shape, only drawn to points."""
        self.cells.append(
            f'<mxCell id="{cid}" value="" style="{style}" edge="1" parent="1"><mxGeometry relative="1" '
            f'as="geometry"><mxPoint x="{start[0]}" y="{start[1]}" as="sourcePoint"/>'
            f'<mxPoint x="{end[0]}" y="{end[1]}" as="targetPoint"/></mxGeometry></mxCell>')

    def table(self, tid, title, x, y, rows, widths, name_column, key_style=None):
        """rows: tuples of cell texts, left to right; an empty text still draws its cell."""
        width = sum(widths)
        self.vertex(tid, "1", title, TABLE, x, y, width, 30 * (len(rows) + 1))
        for r, texts in enumerate(rows):
            rid = f"{tid}-{r + 1}"
            self.vertex(rid, tid, "", ROW, 0, 30 * (r + 1), width, 30)
            left = 0
            for c, text in enumerate(texts):
                style = NAME_CELL if c == name_column else CELL
                if key_style and c == name_column and key_style(r):
                    style += "fontStyle=5;"
                self.vertex(f"{rid}-{c}", rid, text, style, left, 0, widths[c], 30)
                left += widths[c]

    def stack(self, tid, title, x, y, lines, style=LIST, row_style=TEXT_ROW, width=180):
        self.vertex(tid, "1", title, style, x, y, width, 26 * (len(lines) + 1))
        for r, line in enumerate(lines):
            if line is None:
                self.vertex(f"{tid}-{r + 1}", tid, "", UML_LINE, 0, 26 * (r + 1), width, 8)
            else:
                self.vertex(f"{tid}-{r + 1}", tid, line, row_style, 0, 26 * (r + 1), width, 26)

    def write(self, name, compressed=False):
        model = ('<mxGraphModel dx="1200" dy="800" grid="1" gridSize="10" guides="1" tooltips="1" connect="1" '
                 'arrows="1" fold="1" page="1" pageScale="1" pageWidth="1100" pageHeight="850" math="0" '
                 'shadow="0"><root><mxCell id="0"/><mxCell id="1" parent="0"/>' + "".join(self.cells)
                 + "</root></mxGraphModel>")
        if compressed:
            deflate = zlib.compressobj(9, zlib.DEFLATED, -15)
            raw = deflate.compress(urllib.parse.quote(model, safe="~()*!.'").encode()) + deflate.flush()
            content = base64.b64encode(raw).decode()
        else:
            content = model
        with open(os.path.join(HERE, name + ".drawio"), "w", encoding="utf-8") as out:
            out.write('<mxfile host="app.diagrams.net" version="24.7.17">'
                      f'<diagram name="Page-1" id="{name}">{content}</diagram></mxfile>')


def three_cells():
    p = Page()
    p.table("cust", "customers", 40, 40,
            [("PK", "id", "int"), ("", "email", "varchar(255)"), ("UK", "username", "VARCHAR(50)"),
             ("", "balance", "DECIMAL(10, 2)"), ("", "notes", "")], [40, 120, 110], 1, lambda r: r == 0)
    # The key column last.
    p.table("ord", "orders", 420, 40,
            [("id", "bigint", "PK"), ("customer_id", "int", "FK"), ("total", "NUMBER(10,0)", ""),
             ("status", "order_status", "")], [120, 110, 40], 0, lambda r: r == 0)
    # Key, type, name.
    p.table("item", "order_items", 420, 260,
            [("PK,FK", "bigint", "order_id"), ("PK | FK", "int", "product_id"), ("", "int", "quantity")],
            [50, 70, 120], 2)
    p.edge("e1", "cust-1", "ord-2", ER_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.edge("e2", "ord-1", "item-1", ER_EDGE + "startArrow=ERone;endArrow=ERoneToMany;")
    p.write("table-three-cells")


def key_cell():
    p = Page()
    p.table("u", "Users", 40, 40,
            [("PK", "user_id INT NOT NULL AUTO_INCREMENT"), ("", "email VARCHAR(255) NOT NULL UNIQUE"),
             ("FK", "team_id INT NULL"), ("", "created_at TIMESTAMP DEFAULT CURRENT_TIMESTAMP"), ("", "bio")],
            [30, 270], 1, lambda r: r == 0)
    p.table("t", "Teams", 420, 40, [("\U0001F511", "id serial"), ("", "name text")], [30, 170], 1)
    p.table("m", "Memberships", 420, 200,
            [("PK,FK1", "user_id int"), ("PK,FK2", "team_id int"), ("", "role varchar(20) NOT NULL")],
            [50, 200], 1, lambda r: r < 2)
    p.edge("e1", "t-1", "u-3", ER_EDGE + "startArrow=ERmandOne;endArrow=ERmany;")
    p.edge("e2", "u-1", "m-1", ER_EDGE + "startArrow=ERone;endArrow=ERzeroToMany;")
    p.edge("e3", "t", "m", ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERoneToMany;")
    p.write("table-key-cell", compressed=True)


def one_cell():
    p = Page()
    p.table("p", "products", 40, 40,
            [("id int PK",), ("sku : varchar(32) UNIQUE",), ("<b>category_id</b>&nbsp;int FK",),
             ("price DECIMAL(10, 2) NOT NULL",), ("description",)], [240], 0)
    p.vertex("c", "1", "categories", TABLE, 400, 40, 220, 120)
    for r, (text, style) in enumerate([("id INTEGER", "fontStyle=4;"), ("name VARCHAR(100)", ""),
                                       ("parent_id INTEGER (FK)", "")]):
        p.vertex(f"c-{r + 1}", "c", "", ROW, 0, 30 * (r + 1), 220, 30)
        p.vertex(f"c-{r + 1}-0", f"c-{r + 1}", text, NAME_CELL + style, 0, 0, 220, 30)
    p.edge("e1", "c-1", "p-3", ER_EDGE + "startArrow=ERzeroToOne;endArrow=ERzeroToMany;")
    p.edge("e2", "c-1", "c-3", ER_EDGE + "startArrow=ERzeroToOne;endArrow=ERzeroToMany;")
    p.write("table-one-cell")


def text_rows():
    p = Page()
    p.stack("acc", "Account", 40, 40, ["+ id: int", "+ owner: String", "+ balance: Decimal"])
    p.stack("br", "Branch", 280, 40, ["id int PK", "name varchar(80) NOT NULL", "account_id int FK"])
    p.stack("led", "Ledger", 520, 40, ["<u>id</u> : INTEGER", "entry_date : DATE", "amount : NUMERIC(12, 2)"])
    p.stack("aud", "Audit", 760, 40, ["<b>audit_id</b> bigint", "event text", "at timestamp"])
    p.edge("e1", "br-3", "acc-1", ORTHO_EDGE + "startArrow=ERmany;endArrow=ERmandOne;")
    p.edge("e2", "led", "aud", ORTHO_EDGE + "endArrow=ERzeroToOne;startArrow=none;")
    p.write("swimlane-text-rows", compressed=True)


def html_labels():
    p = Page()
    invoice = ('<div style="box-sizing:border-box;width:100%;background:#e4e4e4;padding:2px;"><b>Invoice</b></div>'
               '<table style="width:100%;font-size:1em;" cellpadding="2" cellspacing="0"><tbody>'
               '<tr><td>id</td><td>int</td><td>PK</td></tr>'
               '<tr><td>customer_id<br></td><td>int<br></td><td>FK<br></td></tr>'
               '<tr><td>issued_on</td><td>date</td><td></td></tr>'
               '<tr><td>total</td><td>DECIMAL(10,&nbsp;2)</td><td><br></td></tr></tbody></table>')
    p.vertex("inv", "1", invoice, HTML_BOX, 300, 40, 220, 120)
    p.vertex("cus", "1", "<b>Customer</b><hr>id: int PK<br>name: varchar(100)<br>email: varchar(255) UNIQUE",
             HTML_BOX, 40, 40, 200, 100)
    payment = ('<div style="text-align: center;"><b>Payment</b></div><div><br></div>'
               '<div><u>payment_id</u>&nbsp;INTEGER</div><div><i>invoice_id</i> INTEGER</div>'
               '<div>paid_at TIMESTAMP</div><div><font color="#ff0000">method</font> VARCHAR(20)</div>')
    p.vertex("pay", "1", payment, HTML_BOX, 600, 40, 200, 120)
    p.edge("e1", "cus", "inv", ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.edge("e2", "inv", "pay", ORTHO_EDGE + "startArrow=ERone;endArrow=ERzeroToOne;")
    p.write("html-labels")


def entity_bodies():
    p = Page()
    p.vertex("emp", "1", "Employee", ENTITY_SWIMLANE, 40, 40, 180, 110)
    p.vertex("emp-b", "emp", "emp_id int PK<br>name varchar(60)<br>dept_id int FK", ENTITY_BODY + "html=1;whiteSpace=wrap;",
             0, 30, 180, 80)
    p.vertex("dep", "1", "Department", ENTITY_SWIMLANE.replace("html=1;", ""), 320, 40, 180, 110)
    p.vertex("dep-b", "dep", "dept_id INTEGER\ntitle TEXT\nbudget MONEY", ENTITY_BODY, 0, 30, 180, 80)
    p.edge("e1", "dep", "emp", ER_EDGE + "startArrow=ERmandOne;endArrow=ERmany;")
    p.write("entity-bodies", compressed=True)


def uml_classes():
    p = Page()
    p.stack("per", "Person", 40, 40, ["+ id: Long", "- name: String", "# email: String", None,
                                      "+ getName(): String"], style=UML_CLASS, width=160)
    address = ('<p style="margin:0px;margin-top:4px;text-align:center;"><b>Address</b></p><hr size="1"/>'
               '<p style="margin:0px;margin-left:4px;">+ street: String<br/>+ city: String</p><hr size="1"/>'
               '<p style="margin:0px;margin-left:4px;">+ format(): String</p>')
    p.vertex("adr", "1", address, "verticalAlign=top;align=left;overflow=fill;html=1;whiteSpace=wrap;", 300, 40, 160, 90)
    p.edge("e1", "per", "adr", "endArrow=none;html=1;edgeStyle=orthogonalEdgeStyle;", labels=[("1", -1), ("0..*", 1)])
    p.stack("pay", "\u00abtable\u00bb Payment", 40, 260, ["id (int, PK)", "amount (decimal)"], style=UML_CLASS, width=160)
    invoice = ('<p style="margin:0px;margin-top:4px;text-align:center;"><i>&lt;&lt;Entity&gt;&gt;</i><br/><b>Invoice</b>'
               '</p><hr size="1"/><p style="margin:0px;margin-left:4px;">+ number: int<br/>+ issued: Date</p>')
    p.vertex("inv", "1", invoice, "verticalAlign=top;align=left;overflow=fill;html=1;whiteSpace=wrap;", 300, 260, 160, 90)
    p.write("uml-classes")


def chen():
    p = Page()
    entity = "whiteSpace=wrap;html=1;align=center;"
    attribute = "ellipse;whiteSpace=wrap;html=1;align=center;"
    p.vertex("s", "1", "Student", entity, 100, 200, 100, 40)
    p.vertex("c", "1", "Course", entity, 500, 200, 100, 40)
    p.vertex("r", "1", "enrolls", "shape=rhombus;perimeter=rhombusPerimeter;whiteSpace=wrap;html=1;align=center;",
             320, 190, 100, 60)
    p.vertex("a1", "1", "student_id", attribute + "fontStyle=4;", 40, 100, 100, 40)
    p.vertex("a2", "1", "name", attribute, 160, 100, 100, 40)
    p.vertex("a3", "1", "course_code", attribute + "fontStyle=4;", 460, 100, 100, 40)
    p.vertex("a4", "1", "title", attribute, 580, 100, 100, 40)
    for n, (a, b) in enumerate([("s", "a1"), ("s", "a2"), ("c", "a3"), ("c", "a4")]):
        p.edge(f"l{n}", a, b, "endArrow=none;html=1;rounded=0;")
    p.edge("rs", "s", "r", "endArrow=none;html=1;rounded=0;", "N")
    p.edge("rc", "r", "c", "endArrow=none;html=1;rounded=0;", "M")
    p.write("chen")


def arrows():
    p = Page()
    pairs = [("ERmandOne", "ERmany"), ("ERzeroToOne", "ERoneToMany"), ("ERone", "ERzeroToMany"),
             ("ERoneToMany", "ERmandOne"), ("ERzeroToMany", "ERzeroToOne"), ("ERmany", "ERone")]
    names = "ABCDEF"
    for n, name in enumerate(names):
        p.table(name.lower(), name, 40 + 260 * (n % 3), 40 + 200 * (n // 3),
                [("PK", f"{name.lower()}_id int"), ("FK", "ref_id int")], [30, 150], 1)
    for n, (start, end) in enumerate(pairs):
        source, target = names[n].lower(), names[(n + 1) % 6].lower()
        style = (ER_EDGE if n % 2 else ORTHO_EDGE) + f"startArrow={start};endArrow={end};"
        p.edge(f"e{n}", f"{source}-1", f"{target}-2-1", style)
    p.edge("e6", "b", "e", ORTHO_EDGE + "endArrow=ERmany;")
    # Drawn from the right side of B to the top of D, attached to neither;
    # and one from D into the empty page.
    p.loose_edge("e7", (483, 85), (130, 240), ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.loose_edge("e8", (130, 330), (130, 420), ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.write("er-arrows", compressed=True)


def conceptual_names():
    p = Page()
    p.table("cu", "Customer", 40, 40, [("PK", "Customer ID"), ("", "First Name"), ("", "Date Of Birth DATE"),
                                       ("", "Phone Number"), ("", "Email VARCHAR(255)")], [30, 200], 1)
    p.stack("or", "Order", 360, 40, ["Order ID INT PK", "Order Date DATE", "Ship Via", "Amount Decimal"])
    p.edge("e1", "cu-1", "or-1", ER_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.write("conceptual-names")


def documented_tables():
    p = Page()
    p.table("pr", "Product", 40, 40,
            [("Key", "Column", "Type", "Description"),
             ("PK", "product_id", "INT", "Unique identifier of the product"),
             ("", "name", "VARCHAR(80)", "Shown in the catalogue"), ("FK", "supplier_id", "INT", "Who supplies it"),
             ("", "price", "DECIMAL(8,2)", "")], [40, 120, 100, 220], 1)
    p.table("su", "Supplier", 40, 300, [("Name", "Type", "Constraints"), ("id", "SERIAL", "PRIMARY KEY"),
                                        ("email", "TEXT", "NOT NULL UNIQUE"), ("city", "TEXT", "")],
            [120, 100, 140], 0)
    p.edge("e1", "su-2", "pr-4", ER_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.write("documented-tables")


def drawn_boxes():
    p = Page()
    box = "rounded=0;whiteSpace=wrap;html=1;align=left;spacingLeft=4;"
    p.vertex("w", "1", "<b>Warehouse</b>", box + "align=center;fillColor=#dae8fc;", 40, 40, 160, 30)
    p.vertex("w1", "1", "code CHAR(4) PK", box, 40, 70, 160, 30)
    p.vertex("w2", "1", "city TEXT", box, 40, 100, 160, 30)
    text = "text;html=1;align=left;verticalAlign=middle;whiteSpace=wrap;"
    p.vertex("s", "1", "Shelf", box + "verticalAlign=top;align=center;", 300, 40, 180, 120)
    p.vertex("s1", "1", "shelf_id INT PK", text, 310, 70, 160, 20)
    p.vertex("s2", "1", "warehouse_code CHAR(4) FK", text, 310, 95, 160, 20)
    p.vertex("b", "1", "", box, 560, 40, 180, 100)
    p.vertex("b0", "1", "<b>Bin</b>", text + "align=center;", 570, 45, 160, 20)
    p.vertex("b1", "1", "bin_id INT PK", text, 570, 75, 160, 20)
    p.vertex("b2", "1", "shelf_id INT FK", text, 570, 100, 160, 20)
    p.edge("e1", "w1", "s", ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERmany;")
    p.edge("e2", "s", "b", ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERmany;")
    p.write("drawn-boxes", compressed=True)


SQL_TABLE = ("swimlane;fontStyle=0;childLayout=stackLayout;horizontal=1;startSize=26;fillColor=#e0e0e0;"
             "horizontalStack=0;resizeParent=1;resizeParentMax=0;resizeLast=0;collapsible=1;marginBottom=0;"
             "swimlaneFillColor=#ffffff;align=center;")
SQL_ROW = ("shape=partialRectangle;top=0;left=0;right=0;bottom=0;align=left;verticalAlign=top;spacingTop=-2;"
           "fillColor=none;spacingLeft=34;spacingRight=4;overflow=hidden;rotatable=0;points=[[0,0.5],[1,0.5]];"
           "portConstraint=eastwest;dropTarget=0;")
SQL_KEY = ("shape=partialRectangle;top=0;left=0;bottom=0;fillColor=none;align=left;verticalAlign=top;spacingTop=-2;"
           "spacingLeft=4;spacingRight=4;overflow=hidden;rotatable=0;points=[];portConstraint=eastwest;part=1;")
KEY_IMAGE = ("shape=image;html=1;verticalAlign=top;verticalLabelPosition=bottom;labelBackgroundColor=#ffffff;"
             "imageAspect=0;aspect=fixed;image=img/lib/clip_art/general/Key_128x128.png;")


def score_sql_plugin():
    p = Page()
    for tid, title, x, rows in [("users", "users", 40, [("PK", "id int(11)"), ("", "username varchar(255)"),
                                                        ("", "email varchar(255)")]),
                                ("posts", "posts", 320, [("PK", "id int(11)"), ("FK", "user_id int(11)"),
                                                         ("", "title varchar(255)"), ("", "body text")])]:
        p.vertex(tid, "1", title, SQL_TABLE, x, 40, 220, 26 * (len(rows) + 1))
        for r, (key, text) in enumerate(rows):
            p.vertex(f"{tid}-{r}", tid, text, SQL_ROW, 0, 26 * (r + 1), 220, 26)
            p.vertex(f"{tid}-{r}-k", f"{tid}-{r}", key, SQL_KEY, 0, 0, 30, 26)
    p.edge("e1", "users-0", "posts-1", ER_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.write("score-sql-plugin", compressed=True)


def score_html_rows():
    p = Page()
    p.table("co", "Country", 40, 40, [("<u>iso_code</u> CHAR(2)",), ("name VARCHAR(100)",),
                                      ("<i>continent_id</i> INT",)], [220], 0)
    p.table("ct", "Continent", 40, 240, [("<b>id</b> INT",), ("label TEXT",)], [220], 0)
    p.table("ci", "City", 360, 40, [("city_id", "PK"), ("iso_code", "FK"),
                                    ("population&nbsp;BIGINT&nbsp;NOT&nbsp;NULL", "")], [200, 40], 0)
    p.edge("e1", "ct-1", "co-3", ER_EDGE + "startArrow=ERmandOne;endArrow=ERoneToMany;")
    p.edge("e2", "co-1", "ci-2", ER_EDGE + "startArrow=ERone;endArrow=ERzeroToMany;")
    p.write("score-html-rows")


def score_plain_boxes():
    p = Page()
    p.vertex("b", "1", "Book\n----\nisbn : CHAR(13) PK\ntitle : VARCHAR(200)\nauthor_id : INT FK",
             "rounded=1;whiteSpace=wrap;align=left;verticalAlign=top;", 40, 40, 200, 100)
    p.vertex("a", "1", "<div><b>Author</b></div><hr><div>id: INT (PK)</div><div>full_name: VARCHAR(120)</div>"
             "<div>born: DATE NULL</div>", "rounded=0;whiteSpace=wrap;html=1;align=left;verticalAlign=top;",
             320, 40, 200, 100)
    p.edge("e1", "a", "b", ORTHO_EDGE + "endArrow=ERmany;startArrow=ERone;")
    p.write("score-plain-boxes", compressed=True)


def score_icons():
    p = Page()
    for tid, title, x, rows in [("t", "Ticket", 40, [("key", "id", "UUID"), ("\U0001F517", "event_id", "UUID"),
                                                    ("", "seat", "VARCHAR(8)"), ("", "price", "NUMERIC(8, 2)")]),
                                ("ev", "Event", 360, [("key", "id", "UUID"), ("", "starts_at", "TIMESTAMPTZ"),
                                                      ("", "venue", "TEXT")])]:
        p.vertex(tid, "1", title, TABLE, x, 40, 240, 30 * (len(rows) + 1))
        for r, (icon, name, type_) in enumerate(rows):
            rid = f"{tid}-{r}"
            p.vertex(rid, tid, "", ROW, 0, 30 * (r + 1), 240, 30)
            if icon == "key":
                p.vertex(rid + "-i", rid, "", KEY_IMAGE, 5, 5, 20, 20)
            else:
                p.vertex(rid + "-i", rid, icon, CELL, 0, 0, 30, 30)
            p.vertex(rid + "-n", rid, name, NAME_CELL, 30, 0, 120, 30)
            p.vertex(rid + "-t", rid, type_, CELL, 150, 0, 90, 30)
    p.edge("e1", "ev-0", "t-1", ER_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.write("score-icons")


def score_stereotypes():
    p = Page()
    p.stack("o", "Order", 40, 40, ["order_id INTEGER PK", "customer_id INTEGER FK", "placed_at DATETIME NOT NULL",
                                   "status ENUM('new','paid')", "notes", "total DECIMAL(12,2) DEFAULT 0"], width=240)
    p.stack("c", "Customer", 360, 40, ["\u00abPK\u00bb id : integer", "\u00abFK\u00bb address_id : integer",
                                       "email : varchar(255)"], style=UML_CLASS, width=220)
    p.edge("e1", "c-1", "o-2", ORTHO_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.write("score-stereotypes", compressed=True)


def score_chen():
    p = Page()
    entity = "whiteSpace=wrap;html=1;align=center;"
    p.vertex("emp", "1", "Employee", entity, 100, 200, 120, 40)
    p.vertex("dep", "1", "Department", entity, 520, 200, 120, 40)
    p.vertex("rel", "1", "works_in", "rhombus;whiteSpace=wrap;html=1;", 320, 190, 100, 60)
    p.vertex("a1", "1", "<u>emp_no</u>", "ellipse;whiteSpace=wrap;html=1;align=center;", 20, 100, 90, 40)
    p.vertex("a2", "1", "phone", "ellipse;shape=doubleEllipse;margin=3;whiteSpace=wrap;html=1;align=center;",
             120, 100, 90, 40)
    p.vertex("a3", "1", "age", "ellipse;whiteSpace=wrap;html=1;align=center;dashed=1;", 220, 100, 90, 40)
    p.vertex("a4", "1", "<u>dept_no</u>", "ellipse;whiteSpace=wrap;html=1;align=center;", 500, 100, 90, 40)
    p.vertex("a5", "1", "dname", "ellipse;whiteSpace=wrap;html=1;align=center;", 600, 100, 90, 40)
    for n, (a, b) in enumerate([("a1", "emp"), ("emp", "a2"), ("emp", "a3"), ("dep", "a4"), ("a5", "dep")]):
        p.edge(f"l{n}", a, b, "endArrow=none;html=1;rounded=0;")
    p.edge("r1", "emp", "rel", "endArrow=none;html=1;rounded=0;", "N")
    p.edge("r2", "rel", "dep", "endArrow=none;html=1;rounded=0;", "1")
    p.write("score-chen")


def score_row_edges():
    p = Page()
    p.table("au", "Author", 40, 40, [("id SERIAL PK",), ("name TEXT",)], [200], 0)
    p.table("bo", "Book", 320, 40, [("id SERIAL PK",), ("author_id INT FK",), ("title TEXT",)], [200], 0)
    p.table("re", "Review", 600, 40, [("id SERIAL PK",), ("book_id INT FK",), ("stars SMALLINT",)], [200], 0)
    p.edge("e1", "au-1-0", "bo-2-0", ER_EDGE + "startArrow=ERmandOne;endArrow=ERzeroToMany;")
    p.edge("e2", "re-2", "bo-1", ER_EDGE + "startArrow=ERzeroToMany;endArrow=ERmandOne;")
    p.edge("e3", "bo", "re", ORTHO_EDGE + "startArrow=ERoneToMany;endArrow=ERoneToMany;")
    p.edge("e4", "re-3", "", ORTHO_EDGE + "endArrow=ERmany;")
    p.write("score-row-edges", compressed=True)


if __name__ == "__main__":
    three_cells()
    key_cell()
    one_cell()
    text_rows()
    html_labels()
    entity_bodies()
    uml_classes()
    chen()
    arrows()
    conceptual_names()
    documented_tables()
    drawn_boxes()
    score_sql_plugin()
    score_html_rows()
    score_plain_boxes()
    score_icons()
    score_stereotypes()
    score_chen()
    score_row_edges()
