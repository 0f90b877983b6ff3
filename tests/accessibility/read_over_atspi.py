"""Reads Corvane's selected article-list row and its article over AT-SPI,
as a screen reader would, and checks what it hears."""
import sys
import time

import pyatspi

DEADLINE_SECONDS = 30
WANTED_ROW = "Announcing alt.test.corvane"


def program():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name.lower().startswith("corvane"):
            return app
    return None


def walk(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    for child in node:
        yield from walk(child, depth + 1)


def heard():
    """The selected rows of every list and the text of every document."""
    app = program()
    if app is None:
        return [], []
    rows, documents = [], []
    for node in walk(app):
        role = node.getRole()
        if role == pyatspi.ROLE_LIST_ITEM:
            if node.getState().contains(pyatspi.STATE_SELECTED):
                rows.append(node.name)
        elif role == pyatspi.ROLE_DOCUMENT_FRAME:
            text = node.queryText()
            documents.append(text.getText(0, text.characterCount))
    return rows, documents


def main():
    end = time.monotonic() + DEADLINE_SECONDS
    rows, documents = [], []
    while time.monotonic() < end:
        rows, documents = heard()
        row_ok = any(WANTED_ROW in row for row in rows)
        article = next((d for d in documents if d.startswith("From: ")), None)
        if row_ok and article and "Subject: " + WANTED_ROW in article:
            print("selected row:", [r for r in rows if WANTED_ROW in r][0])
            print("article begins:", article.splitlines()[:3])
            return 0
        time.sleep(0.5)
    print("heard rows", rows, "documents", [d[:200] for d in documents], file=sys.stderr)
    return 1


sys.exit(main())
