"""Reads an SVG file as XML and prints what the map tests count in it.

Output lines: "root svg", "class NAME COUNT" for each class token,
"facing CLASS DX DY" for each spawn marker's facing line,
"zone-stroke COLOUR" for each zone box, "legend-row TEXT" for each text of
the legend and "world-subpaths N".
Exits 1 when the file is not well-formed XML or its root is not an SVG element.
"""
import collections
import sys
import xml.etree.ElementTree as ET

SVG = "{http://www.w3.org/2000/svg}"


def main(path):
    try:
        root = ET.parse(path).getroot()
    except ET.ParseError as error:
        print("not well-formed:", error)
        return 1
    if root.tag != SVG + "svg":
        print("root is", root.tag)
        return 1
    print("root svg")
    counts = collections.Counter()
    for element in root.iter():
        for token in element.get("class", "").split():
            counts[token] += 1
    for token, count in sorted(counts.items()):
        print("class", token, count)
    for group in root.iter(SVG + "g"):
        token = group.get("class", "")
        line = group.find(SVG + "line")
        if token.startswith("spawn-") and line is not None:
            dx = float(line.get("x2")) - float(line.get("x1"))
            dy = float(line.get("y2")) - float(line.get("y1"))
            print("facing", token, round(dx, 1), round(dy, 1))
    for rect in root.iter(SVG + "rect"):
        if "zone" in rect.get("class", "").split():
            print("zone-stroke", rect.get("stroke"))
    for group in root.iter(SVG + "g"):
        if group.get("class") == "legend":
            for text in group.iter(SVG + "text"):
                print("legend-row", text.text)
    subpaths = 0
    for path_element in root.iter(SVG + "path"):
        if path_element.get("class") == "world":
            subpaths += path_element.get("d", "").count("M")
    print("world-subpaths", subpaths)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
