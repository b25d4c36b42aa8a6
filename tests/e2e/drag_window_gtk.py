#!/usr/bin/env python3
"""A small GTK 3 window for the drag and drop test: a drop area above, a drag source below.

    drag_window_gtk.py --log LOG --source FILE [--source FILE ...] --x X --y Y [--source-types TYPE,TYPE]

The drop area takes text/uri-list the way GTK applications usually do (GTK_DEST_DEFAULT_ALL with
Copy and Move, so GTK answers the action the source proposes). The drag source offers the file
(or files, in the order given) under the given types in that order; text/plain carries the
files' URIs as text, one per line. Every event goes
to LOG as one JSON object per line: "ready" with the screen rectangles of both areas, "drop" with
the files received (their size and first bytes read at drop time) and the action taken, "drag-get"
when the other side asked for the data, "drag-failed" when a drag from here was refused (before
its "drag-end"), "drag-end" when a drag from here ended.
"""

import argparse
import json
import os
import sys

os.environ.setdefault("NO_AT_BRIDGE", "1")

import gi  # noqa: E402

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402

TOOLKIT = "gtk"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--source", action="append", required=True)
    parser.add_argument("--x", type=int, default=0)
    parser.add_argument("--y", type=int, default=0)
    parser.add_argument("--source-types", default="text/plain,text/uri-list")
    args = parser.parse_args()

    log_file = open(args.log, "a", buffering=1)

    def log(event, **fields):
        fields.update(event=event, toolkit=TOOLKIT)
        log_file.write(json.dumps(fields) + "\n")

    source_uris = [GLib.filename_to_uri(os.path.abspath(source), None) for source in args.source]
    source_types = [t for t in args.source_types.split(",") if t]

    window = Gtk.Window(title="ZABO test GTK window")
    window.set_default_size(320, 420)
    window.move(args.x, args.y)
    window.connect("destroy", Gtk.main_quit)

    box = Gtk.Box(orientation=Gtk.Orientation.VERTICAL, spacing=20)
    window.add(box)

    drop_area = Gtk.EventBox()
    drop_area.set_size_request(320, 200)
    drop_area.add(Gtk.Label(label="GTK: DROP HERE"))
    box.pack_start(drop_area, True, True, 0)

    drag_area = Gtk.EventBox()
    drag_area.set_size_request(320, 200)
    drag_area.add(Gtk.Label(label="GTK: DRAG ME"))
    box.pack_start(drag_area, True, True, 0)

    # The usual drop target: GTK checks the types and actions, answers the proposed action,
    # fetches the data and finishes the drop.
    drop_area.drag_dest_set(Gtk.DestDefaults.ALL, [Gtk.TargetEntry.new("text/uri-list", 0, 0)],
                            Gdk.DragAction.COPY | Gdk.DragAction.MOVE)

    def on_received(widget, context, x, y, data, info, time):
        files = []
        for uri in data.get_uris() or []:
            entry = {"uri": uri}
            try:
                path = GLib.filename_from_uri(uri)[0]
                entry["path"] = path
                with open(path, "rb") as f:
                    head = f.read(64)
                entry["size"] = os.path.getsize(path)
                entry["head"] = head[:4].decode("latin-1")
            except Exception as error:  # the test reads the reason from the log
                entry["error"] = str(error)
            files.append(entry)
        log("drop", files=files, action=int(context.get_selected_action()),
            copy=int(Gdk.DragAction.COPY), move=int(Gdk.DragAction.MOVE))

    drop_area.connect("drag-data-received", on_received)

    # The drag source: the file under each type, in the order given.
    targets = [Gtk.TargetEntry.new(t, 0, i) for i, t in enumerate(source_types)]
    drag_area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, Gdk.DragAction.COPY)

    def on_get(widget, context, data, info, time):
        kind = source_types[info]
        if kind == "text/uri-list":
            data.set_uris(source_uris)
        else:
            data.set(data.get_target(), 8, "".join(uri + "\r\n" for uri in source_uris).encode("utf-8"))
        log("drag-get", type=kind)

    def on_end(widget, context):
        log("drag-end")

    # A drag that the other side refused (or that found no target) fails before it ends.
    def on_failed(widget, context, result):
        log("drag-failed", result=int(result))
        return False

    drag_area.connect("drag-data-get", on_get)
    drag_area.connect("drag-end", on_end)
    drag_area.connect("drag-failed", on_failed)

    def report_ready(*_):
        def rect(widget):
            origin = widget.get_window().get_origin()
            alloc = widget.get_allocation()
            # EventBoxes have windows of their own: the origin is the box's.
            return [origin.x, origin.y, alloc.width, alloc.height]

        log("ready", drop=rect(drop_area), drag=rect(drag_area), pid=os.getpid())
        return False

    window.show_all()
    # Once the window is mapped and laid out.
    GLib.timeout_add(300, report_ready)
    Gtk.main()
    return 0


if __name__ == "__main__":
    sys.exit(main())
