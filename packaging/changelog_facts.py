#!/usr/bin/env python3
"""What the build takes from debian/changelog, the project's history.

  changelog_facts.py CHANGELOG date        the newest entry's date, YYYY-MM-DD (UTC)
  changelog_facts.py CHANGELOG releases    the AppStream <release> elements, newest first,
                                           each with its own date and its changes

An entry is "quarvel (VERSION) DISTRIBUTION; urgency=...", its change lines ("  * ...",
continued by indented lines) and its trailer " -- NAME <ADDRESS>  DATE" (RFC 2822). A
version with a tilde is a snapshot before that version: a development release.
"""

import email.utils
import re
import sys
from datetime import timezone
from xml.sax.saxutils import escape, quoteattr

HEADER = re.compile(r"^quarvel \(([^)]+)\) ")
TRAILER = re.compile(r"^ -- .+ <[^>]+>  (.+)$")


def entries(path):
    found = []
    current = None
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            header = HEADER.match(line)
            if header:
                current = {"version": header.group(1), "changes": []}
                continue
            if current is None:
                continue
            trailer = TRAILER.match(line)
            if trailer:
                stamp = email.utils.parsedate_to_datetime(trailer.group(1))
                current["date"] = stamp.astimezone(timezone.utc).strftime("%Y-%m-%d")
                found.append(current)
                current = None
            elif line.startswith("  * "):
                current["changes"].append(line[4:].strip())
            elif line.startswith("    ") and current["changes"]:
                current["changes"][-1] += " " + line.strip()
    if not found:
        raise SystemExit("%s: no changelog entry" % path)
    return found


def releases(found):
    out = []
    for entry in found:
        kind = "development" if "~" in entry["version"] else "stable"
        out.append("    <release version=%s date=%s type=%s>" % (
            quoteattr(entry["version"]), quoteattr(entry["date"]), quoteattr(kind)))
        out.append("      <description>")
        out.append("        <ul>")
        out.extend("          <li>%s</li>" % escape(change) for change in entry["changes"])
        out.append("        </ul>")
        out.append("      </description>")
        out.append("    </release>")
    return "\n".join(out)


def main():
    if len(sys.argv) != 3 or sys.argv[2] not in ("date", "releases"):
        raise SystemExit(__doc__)
    found = entries(sys.argv[1])
    print(found[0]["date"] if sys.argv[2] == "date" else releases(found))


if __name__ == "__main__":
    main()
