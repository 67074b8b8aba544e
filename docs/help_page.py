#!/usr/bin/python3
"""Renders the suite's help page: usage: help_page.py help.md index.html"""
import html
import os
import sys

import markdown

PAGE = """<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<title>{title}</title>
<style>
body {{ font-family: "DejaVu Sans", "Liberation Sans", sans-serif; max-width: 60em; margin: 2em auto; padding: 0 1em; line-height: 1.45; }}
code, pre {{ font-family: "DejaVu Sans Mono", "Liberation Mono", monospace; }}
pre {{ background: #f4f4f4; padding: 0.6em 1em; }}
table {{ border-collapse: collapse; }}
th, td {{ border: 1px solid #bbb; padding: 0.25em 0.6em; text-align: left; vertical-align: top; }}
</style>
</head>
<body>
{body}
</body>
</html>
"""


def main(source, target):
    with open(source, encoding="utf-8") as markdown_file:
        text = markdown_file.read()
    titles = [line[2:].strip() for line in text.splitlines() if line.startswith("# ")]
    page = PAGE.format(title=html.escape(titles[0] if titles else "Pelmaris"),
                       body=markdown.markdown(text, extensions=["tables", "fenced_code"]))
    os.makedirs(os.path.dirname(target), exist_ok=True)
    # Written aside and renamed, so that an open page is never half written.
    partial = target + ".part"
    with open(partial, "w", encoding="utf-8") as out:
        out.write(page)
    os.replace(partial, target)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
