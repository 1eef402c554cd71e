#!/bin/sh
# The layers of the program, checked on every source under TOP/src. The folder decides
# the layer: app/, qwid/ and every <subsystem>/gui/ are GUI, every other folder is core.
# - no core file includes a GTK, GDK, GLib, Pango, cairo or X header, nor a header of a
#   GUI folder;
# - no file outside app/ includes a header of app/;
# - the include graph of the folders (each gui/ sub-folder a node of its own) has no
#   cycle.
# Prints every breach and exits 1 when there is one.
set -u
top=${1:?usage: check_layers.sh TOP}
exec python3 - "$top" <<'PY'
import os, re, sys
top = os.path.join(sys.argv[1], "src")
inc_re = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
gui_sys = re.compile(r'^(gtk|gdk|glib|gobject|pango|cairo|X11|gdk-pixbuf)[/.]')

def node_of(rel):
    parts = rel.split("/")
    if len(parts) >= 3 and parts[1] == "gui":
        return parts[0] + "/gui"
    return parts[0]

def is_gui(node):
    return node in ("app", "qwid") or node.endswith("/gui")

files = []
for d, _, names in os.walk(top):
    for n in sorted(names):
        if n.endswith((".h", ".cpp")):
            files.append(os.path.relpath(os.path.join(d, n), top))
nodes = {node_of(f) for f in files}
edges = {}
bad = []
for f in sorted(files):
    me = node_of(f)
    with open(os.path.join(top, f), errors="replace") as fh:
        for lineno, line in enumerate(fh, 1):
            m = inc_re.match(line)
            if not m:
                continue
            kind, path = m.groups()
            where = "src/%s:%d: %s" % (f, lineno, line.strip())
            if kind == "<":
                if not is_gui(me) and gui_sys.match(path):
                    bad.append("GUI header in core file: " + where)
                continue
            target = node_of(path) if "/" in path else me
            if target not in nodes:
                continue
            if not is_gui(me) and is_gui(target):
                bad.append("GUI folder included by core file: " + where)
            if target == "app" and me != "app":
                bad.append("app/ included from outside app/: " + where)
            if target != me:
                edges.setdefault(me, {}).setdefault(target, where)

# Cycles: depth-first search; each back edge closes one.
state = {}
def visit(n, stack):
    state[n] = 1
    stack.append(n)
    for m in sorted(edges.get(n, {})):
        if state.get(m) == 1:
            cyc = stack[stack.index(m):] + [m]
            links = ["  " + edges[a][b] for a, b in zip(cyc, cyc[1:])]
            bad.append("folders include each other: " + " -> ".join(cyc) + "\n" + "\n".join(links))
        elif m not in state:
            visit(m, stack)
    stack.pop()
    state[n] = 2
for n in sorted(nodes):
    if n not in state:
        visit(n, [])

for b in bad:
    print(b)
pairs = sum(len(v) for v in edges.values())
if bad:
    sys.exit(1)
print("layers in order: %d files, %d folders, %d folder dependencies, no cycle, core free of GUI"
      % (len(files), len(nodes), pairs))
PY
