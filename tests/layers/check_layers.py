#!/usr/bin/env python3
"""The include rule of the layers: a file of layer L includes only headers of L and of the layers
below it. Prints every include that crosses the rule (file, line, what it includes, which rule) and
exits with 1 when there is one. Tests, benchmarks, fuzz targets and examples may include any layer.

Usage: check_layers.py [source-root]   (the default is the checkout this script lives in)
"""
import os
import re
import sys

# Top to bottom. A layer may include itself and everything after it. Layers without code yet keep
# their place so that the first file written there is checked at once.
LAYERS = [
    "apps",
    "toolbox",
    "runtime",
    "screens",
    "edit",
    "print",
    "sql",
    "data",
    "interp",
    "udr",
    "values",
    "task",
    "isam",
    # The window system, top to bottom. The backend installs the window system (controls, resources,
    # the script's open-box finder) and hosts the displays, so it sits on all of pm; resources hold
    # the dialog and menu templates built on the dialogs and controls.
    "pm/backend",
    "pm/resources",
    "pm/dialogs",
    "pm/controls",
    "pm/gpi",
    "pm/core",
    "pm/os",
]
RANK = {name: index for index, name in enumerate(LAYERS)}
SCANNED_ROOTS = ("src", "apps")
EXTENSIONS = (".h", ".hpp", ".cpp", ".cc", ".inc", ".def")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"')


def layer_of(relative_path):
    """The layer a file under the source root belongs to, or None for an unknown place."""
    parts = relative_path.replace(os.sep, "/").split("/")
    if parts[0] == "apps":
        return "apps"
    if parts[0] != "src" or len(parts) < 3:
        return None
    if parts[1] == "pm":
        return "pm/" + parts[2] if len(parts) >= 4 else None
    return parts[1]


def resolve(root, including_file, name):
    """The file an include names: beside the including file first, then from src/ and apps/."""
    candidates = [os.path.join(os.path.dirname(including_file), name)]
    candidates += [os.path.join(root, base, name) for base in SCANNED_ROOTS]
    for candidate in candidates:
        if os.path.isfile(candidate):
            return os.path.relpath(os.path.normpath(candidate), root)
    return None


def check(root):
    problems = []
    files = 0
    for base in SCANNED_ROOTS:
        for directory, _, names in os.walk(os.path.join(root, base)):
            for name in sorted(names):
                if not name.endswith(EXTENSIONS):
                    continue
                path = os.path.join(directory, name)
                relative = os.path.relpath(path, root)
                layer = layer_of(relative)
                files += 1
                if layer not in RANK:
                    problems.append(f"{relative}: lies in no known layer (add it to LAYERS)")
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    for number, line in enumerate(source, 1):
                        match = INCLUDE.match(line)
                        if not match:
                            continue
                        target = resolve(root, path, match.group(1))
                        where = f"{relative}:{number}: includes \"{match.group(1)}\""
                        if target is None:
                            problems.append(f"{where}, which is not found under src/ or apps/")
                            continue
                        target_layer = layer_of(target)
                        if target_layer not in RANK:
                            problems.append(f"{where} ({target}), which lies in no known layer")
                        elif RANK[target_layer] < RANK[layer]:
                            problems.append(f"{where}: {layer} may not include {target_layer}, "
                                            f"which lies above it")
    return files, problems


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..")
    root = os.path.abspath(root)
    files, problems = check(root)
    if files == 0:
        print(f"check_layers: no sources found under {root}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"check_layers: {len(problems)} include(s) break the layer order:")
        print("  " + " > ".join(LAYERS))
        return 1
    print(f"check_layers: {files} files keep the layer order")
    return 0


if __name__ == "__main__":
    sys.exit(main())
