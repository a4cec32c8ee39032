#!/usr/bin/env python3
"""Checks that the arrows between the libraries can be read from the build files.

Reads what CMake wrote of every pelq_ library and the program (cmake/PelqLayering.cmake) and
the table of levels, follows each library's sources and the headers of its own that they include, and
reports, naming library, file and line:
  - an include of another library's header that the library does not link directly;
  - a link that is PUBLIC though none of the library's headers includes it, or PRIVATE though
    one does;
  - a link that runs upward, or sideways on one level in an order the table does not list.

Usage: check_layering.py <libraries.json> <levels file>
Exit status: 0 when all holds, 1 with findings, 2 when an input cannot be read.
"""

import json
import re
import sys
from collections import namedtuple
from pathlib import Path

# Libraries from outside the project whose links are judged too, by how their headers are
# included: (start of the include path, the link targets any of which provides it). Links to
# anything not named here (system and toolkit libraries) are left alone.
OUTSIDE = [
    ("opencv2/core", ("opencv_core",)),
    ("opencv2/imgproc", ("opencv_imgproc",)),
    ("opencv2/imgcodecs", ("opencv_imgcodecs",)),
    ("opencv2/freetype", ("opencv_freetype",)),
    ("nlohmann/", ("nlohmann_json::nlohmann_json",)),
    ("sodium.h", ("sodium",)),
    ("zip.h", ("libzip::zip",)),
    ("curl/", ("CURL::libcurl",)),
    ("openssl/", ("OpenSSL::SSL", "OpenSSL::Crypto")),
    ("onnxruntime", ("pelq_onnxruntime",)),
    ("thread", ("Threads::Threads",)),
    ("mutex", ("Threads::Threads",)),
    ("shared_mutex", ("Threads::Threads",)),
    ("condition_variable", ("Threads::Threads",)),
    ("future", ("Threads::Threads",)),
]

SOURCE_SUFFIXES = {".c", ".cc", ".cpp"}
HEADER_SUFFIXES = {".h", ".hpp"}
INCLUDE = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')

# kind: "unlinked", "make-public", "make-private", "level", "no-level", "unreadable".
# where: "path:line" of the include, or the build file of the library for a finding about its
# links; relative to the project.
Finding = namedtuple("Finding", "library kind where target text")


class InputError(Exception):
    pass


def read_levels(path):
    """The level of each module (1 = top) and the allowed same-level orders (upper, lower).

    A line "<number> <module> ..." puts modules on a level; a line "<module> > <module>" under
    it lets the first link the second although both sit on that level."""
    level = {}
    orders = set()
    current = None
    for n, raw in enumerate(Path(path).read_text(encoding="utf-8").splitlines(), 1):
        line = raw.split("#", 1)[0].strip()
        if not line:
            continue
        words = line.split()
        if words[0].isdigit():
            current = int(words[0])
            for m in words[1:]:
                if m in level:
                    raise InputError(f"{path}:{n}: {m} is on two levels")
                level[m] = current
        elif len(words) == 3 and words[1] == ">" and current is not None:
            upper, lower = words[0], words[2]
            for m in (upper, lower):
                if level.get(m) != current:
                    raise InputError(f"{path}:{n}: {m} is not on level {current}")
            orders.add((upper, lower))
        else:
            raise InputError(f"{path}:{n}: neither '<level> <modules>' nor, under a level, "
                             "'<module> > <module>'")
    if not level:
        raise InputError(f"{path}: no levels")
    return level, orders


def split_items(items):
    """A JSON list of CMake values, each possibly a ;-list, as one flat list without empties."""
    return [part for item in items for part in item.split(";") if part]


class Library:
    def __init__(self, entry):
        self.name = entry["name"]
        self.module = entry["module"]
        self.interface = entry["type"] == "INTERFACE_LIBRARY"
        self.links = split_items(entry["links"])
        self.public = set(split_items(entry["public"]))
        self.files = []  # its sources and listed headers, as absolute paths
        self.unreadable = []
        source_dir = Path(entry["source_dir"])
        self.build_file = source_dir / "CMakeLists.txt"
        for s in split_items(entry["sources"]):
            p = Path(s)
            if not p.is_absolute():
                p = source_dir / p
            if p.suffix not in SOURCE_SUFFIXES | HEADER_SUFFIXES:
                continue
            if p.is_file():
                self.files.append(p.resolve())
            else:
                self.unreadable.append(p)


class Project:
    def __init__(self, data):
        self.root = Path(data["source_root"]).resolve()
        self.libraries = {e["name"]: Library(e) for e in data["libraries"]}
        self.by_module = {}
        for lib in self.libraries.values():
            self.by_module.setdefault(lib.module, []).append(lib.name)
        # A header belongs to the library that lists it, or that compiles the source beside it
        # of the same name; a header-only one to its module's only library. The rest belong to
        # their module: whichever of its libraries includes them takes them as its own.
        self.owners = {}
        for lib in self.libraries.values():
            for p in lib.files:
                headers = [p] if p.suffix in HEADER_SUFFIXES else [p.with_suffix(s) for s in HEADER_SUFFIXES]
                for h in headers:
                    self.owners.setdefault(h, set()).add(lib.name)
        for module, names in self.by_module.items():
            if len(names) == 1:
                for h in (self.root / module).rglob("*"):
                    if h.suffix in HEADER_SUFFIXES and h.resolve() not in self.owners:
                        self.owners[h.resolve()] = {names[0]}
        self._includes = {}

    def includes(self, path):
        """(line, quoted include or None, angled include or None) of one file."""
        if path not in self._includes:
            found = []
            if path.is_file():
                text = path.read_text(encoding="utf-8", errors="replace")
                for n, line in enumerate(text.splitlines(), 1):
                    m = INCLUDE.match(line)
                    if m:
                        found.append((n, m.group(1), m.group(2)))
            self._includes[path] = found
        return self._includes[path]

    def module_of(self, header):
        first = header.split("/", 1)[0]
        return first if "/" in header and first in self.by_module else None


def outside_targets(header):
    for start, targets in OUTSIDE:
        if header.startswith(start):
            return targets
    return None


def check_library(project, lib, where_of):
    """Findings about one library's includes and the links they call for."""
    owned = set(lib.files)
    owned |= {h for h, o in project.owners.items() if lib.name in o and h.is_file()}
    # Public files: the library's own headers and the header-only ones of its module they
    # include; everything else its sources reach is private.
    public = set()
    seen = set()
    work = [(f, f.suffix in HEADER_SUFFIXES) for f in sorted(owned)]
    needs = []  # (file, line, header, targets, whether the file is public)
    while work:
        f, is_public = work.pop()
        if (f, is_public) in seen or (f, True) in seen:
            continue
        seen.add((f, is_public))
        if is_public:
            public.add(f)
        for line, quoted, angled in project.includes(f):
            if angled is not None:
                targets = outside_targets(angled)
                if targets:
                    needs.append((f, line, angled, targets, is_public))
                continue
            module = project.module_of(quoted)
            if module is None:
                continue
            header = project.root / quoted
            owners = project.owners.get(header)
            if module == lib.module and (not owners or lib.name in owners):
                work.append((header, is_public))
            else:
                targets = tuple(sorted(owners or project.by_module[module]))
                needs.append((f, line, quoted, targets, is_public))

    findings = []
    justified = set()
    reported = set()
    for f, line, header, targets, is_public in sorted(needs, key=lambda n: (str(n[0]), n[1])):
        if not is_public and f in public:
            continue  # the file was reached again as a public one
        linked = [t for t in targets if t in lib.links]
        what = targets[0] if len(targets) == 1 else f"one of {', '.join(targets)}"
        if not linked:
            if what not in reported:
                findings.append(Finding(lib.name, "unlinked", where_of(f, line), what,
                                        f'includes "{header}" but does not link {what}'))
                reported.add(what)
        elif is_public:
            justified.update(linked)
            if not any(t in lib.public for t in linked) and linked[0] not in reported:
                findings.append(Finding(lib.name, "make-public", where_of(f, line), linked[0],
                                        f'a header includes "{header}": link {linked[0]} PUBLIC'))
                reported.add(linked[0])
    # An interface library that lists no header only passes its links on.
    if lib.interface and not lib.files:
        return findings
    judged = {t for _, targets in OUTSIDE for t in targets} | set(project.libraries)
    for t in sorted(lib.public - justified):
        if t in judged and t != lib.name:
            fix = "drop it" if lib.interface else "link it PRIVATE"
            findings.append(Finding(lib.name, "make-private", where_of(lib.build_file), t,
                                    f"links {t} PUBLIC, but none of its headers includes it: {fix}"))
    return findings


def check_levels(project, lib, level, orders, where_of):
    if lib.module not in level:
        return [Finding(lib.name, "no-level", where_of(lib.build_file), lib.module,
                        f"module {lib.module} has no level in the table")]
    findings = []
    for t in lib.links:
        other = project.libraries.get(t)
        if other is None or other.module == lib.module or other.module not in level:
            continue
        a, b = level[lib.module], level[other.module]
        if b > a or (lib.module, other.module) in orders:
            continue
        how = "upward" if b < a else "sideways, in no order the table lists"
        findings.append(Finding(lib.name, "level", where_of(lib.build_file), t,
                                f"links {t}: {lib.module} (level {a}) to {other.module} "
                                f"(level {b}) runs {how}"))
    return findings


def check(data, levels_path):
    """Every finding, in a stable order, and the project they are about."""
    level, orders = read_levels(levels_path)
    project = Project(data)
    if not project.libraries:
        raise InputError("no libraries in the build's list")
    top = project.root.parent

    def where_of(path, line=None):
        try:
            path = path.resolve().relative_to(top)
        except ValueError:
            pass
        return path.as_posix() if line is None else f"{path.as_posix()}:{line}"

    findings = []
    for name in sorted(project.libraries):
        lib = project.libraries[name]
        for p in lib.unreadable:
            findings.append(Finding(name, "unreadable", where_of(lib.build_file), str(p),
                                    f"cannot read its source {p}"))
        findings += check_library(project, lib, where_of)
        findings += check_levels(project, lib, level, orders, where_of)
    return findings, project


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    try:
        data = json.loads(Path(argv[1]).read_text(encoding="utf-8"))
        findings, project = check(data, argv[2])
    except (OSError, ValueError, KeyError, InputError) as e:
        print(f"layering: {e}", file=sys.stderr)
        return 2
    for f in findings:
        print(f"{f.where}: {f.library}: {f.text}")
    if findings:
        print(f"layering: {len(findings)} finding(s); the arrows are those of {argv[2]}")
        return 1
    print(f"layering: {len(project.libraries)} targets of {len(project.by_module)} modules hold")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
