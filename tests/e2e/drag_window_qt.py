#!/usr/bin/env python3
"""A small Qt 5 window for the drag and drop test: a drop area above, a drag source below.

    drag_window_qt.py --log LOG --source FILE --x X --y Y

The drop area takes URLs the way Qt applications usually do: acceptProposedAction() on enter,
move and drop. The drag source offers the file as a URL (text/uri-list) with Copy. Every event
goes to LOG as one JSON object per line, as in drag_window_gtk.py.
"""

import argparse
import json
import os
import sys

os.environ.setdefault("QT_QPA_PLATFORM", "xcb")

from PyQt5.QtCore import QMimeData, QPoint, Qt, QTimer, QUrl  # noqa: E402
from PyQt5.QtGui import QDrag  # noqa: E402
from PyQt5.QtWidgets import QApplication, QLabel, QVBoxLayout, QWidget  # noqa: E402

TOOLKIT = "qt"
ACTIONS = {int(Qt.CopyAction): "copy", int(Qt.MoveAction): "move", int(Qt.LinkAction): "link",
           int(Qt.IgnoreAction): "ignore"}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--log", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--x", type=int, default=0)
    parser.add_argument("--y", type=int, default=0)
    args = parser.parse_args()

    log_file = open(args.log, "a", buffering=1)

    def log(event, **fields):
        fields.update(event=event, toolkit=TOOLKIT)
        log_file.write(json.dumps(fields) + "\n")

    source_path = os.path.abspath(args.source)

    class DropArea(QLabel):
        def __init__(self):
            super().__init__("QT: DROP HERE")
            self.setAcceptDrops(True)
            self.setAlignment(Qt.AlignCenter)

        def dragEnterEvent(self, event):
            if event.mimeData().hasUrls():
                event.acceptProposedAction()
                log("drag-enter", proposed=ACTIONS.get(int(event.proposedAction()), "?"))

        def dragMoveEvent(self, event):
            if event.mimeData().hasUrls():
                event.acceptProposedAction()

        def dropEvent(self, event):
            files = []
            for url in event.mimeData().urls():
                entry = {"uri": url.toString()}
                if url.isLocalFile():
                    path = url.toLocalFile()
                    entry["path"] = path
                    try:
                        with open(path, "rb") as f:
                            head = f.read(64)
                        entry["size"] = os.path.getsize(path)
                        entry["head"] = head[:4].decode("latin-1")
                    except Exception as error:
                        entry["error"] = str(error)
                files.append(entry)
            event.acceptProposedAction()
            log("drop", files=files, action=ACTIONS.get(int(event.dropAction()), "?"))

    class DragArea(QLabel):
        def __init__(self):
            super().__init__("QT: DRAG ME")
            self.setAlignment(Qt.AlignCenter)
            self.pressed_at = None

        def mousePressEvent(self, event):
            if event.button() == Qt.LeftButton:
                self.pressed_at = event.pos()

        def mouseMoveEvent(self, event):
            if self.pressed_at is None or not (event.buttons() & Qt.LeftButton):
                return
            if (event.pos() - self.pressed_at).manhattanLength() < QApplication.startDragDistance():
                return
            self.pressed_at = None
            mime = QMimeData()
            mime.setUrls([QUrl.fromLocalFile(source_path)])
            drag = QDrag(self)
            drag.setMimeData(mime)
            log("drag-start")
            result = drag.exec_(Qt.CopyAction)
            log("drag-end", action=ACTIONS.get(int(result), "?"))

    app = QApplication(sys.argv[:1])
    window = QWidget()
    window.setWindowTitle("ZABO test Qt window")
    layout = QVBoxLayout(window)
    layout.setSpacing(20)
    drop_area = DropArea()
    drag_area = DragArea()
    for area in (drop_area, drag_area):
        area.setFixedSize(320, 200)
        layout.addWidget(area)
    window.move(args.x, args.y)
    window.show()

    def report_ready():
        def rect(widget):
            origin = widget.mapToGlobal(QPoint(0, 0))
            return [origin.x(), origin.y(), widget.width(), widget.height()]

        log("ready", drop=rect(drop_area), drag=rect(drag_area), pid=os.getpid())

    QTimer.singleShot(300, report_ready)
    return app.exec_()


if __name__ == "__main__":
    sys.exit(main())
