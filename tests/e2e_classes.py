#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 the カレンダー authors
"""Names the test classes of an end-to-end module, one a line, for tests/CMakeLists.txt to make a ctest test of each.

Usage: e2e_classes.py path/to/test_x.py

Read with Python's own parser, not a pattern, so that a class built on a helper base class (in the module
itself or in a sibling module it imports) is found as unittest would find it. A test class is one that is a
unittest.TestCase and has test_ methods, its own or inherited. Exits 1, naming the class, when a class whose
name starts with "Test" is no test class, or when the module has none: either would silently run nothing.
"""

import ast
import pathlib
import sys


def fail(message):
    print(f"e2e_classes: {message}", file=sys.stderr)
    sys.exit(1)


class Module:
    def __init__(self, path):
        self.path = path
        self.tree = ast.parse(path.read_text(encoding="utf-8"), str(path))
        self.classes = {node.name: node for node in self.tree.body if isinstance(node, ast.ClassDef)}
        # Names that stand for sibling modules or for classes taken from them: "import planner",
        # "from planner import Base".
        self.modules, self.imported = {}, {}
        for node in self.tree.body:
            if isinstance(node, ast.Import):
                for alias in node.names:
                    self.modules[alias.asname or alias.name] = alias.name
            elif isinstance(node, ast.ImportFrom) and node.module and node.level == 0:
                for alias in node.names:
                    self.imported[alias.asname or alias.name] = (node.module, alias.name)


class Finder:
    def __init__(self, path):
        self.folder = path.parent
        self.loaded = {}
        self.main = self.load(path)

    def load(self, path):
        if path not in self.loaded:
            self.loaded[path] = Module(path)
        return self.loaded[path]

    def sibling(self, name):
        path = self.folder / f"{name}.py"
        return self.load(path) if path.is_file() else None

    def resolve(self, module, base):
        """(module, ClassDef) for a base class expression, "TestCase" for unittest's, or None when unknown."""
        if isinstance(base, ast.Attribute) and isinstance(base.value, ast.Name):
            target = module.modules.get(base.value.id)
            if target == "unittest" and base.attr in ("TestCase", "IsolatedAsyncioTestCase"):
                return "TestCase"
            other = self.sibling(target) if target else None
            if other and base.attr in other.classes:
                return other, other.classes[base.attr]
            return None
        if isinstance(base, ast.Name):
            if base.id in module.classes:
                return module, module.classes[base.id]
            if base.id in module.imported:
                source, name = module.imported[base.id]
                if source == "unittest" and name in ("TestCase", "IsolatedAsyncioTestCase"):
                    return "TestCase"
                other = self.sibling(source)
                if other and name in other.classes:
                    return other, other.classes[name]
        return None

    def describe(self, module, node, seen=()):
        """(is a TestCase, has test_ methods) for a class, through its bases."""
        if node in seen:
            return False, False
        tests = any(isinstance(item, (ast.FunctionDef, ast.AsyncFunctionDef)) and item.name.startswith("test")
                    for item in node.body)
        case = False
        for base in node.bases:
            found = self.resolve(module, base)
            if found == "TestCase":
                case = True
            elif found:
                base_case, base_tests = self.describe(*found, seen=(*seen, node))
                case, tests = case or base_case, tests or base_tests
        return case, tests


def main():
    if len(sys.argv) != 2:
        fail("usage: e2e_classes.py path/to/test_x.py")
    path = pathlib.Path(sys.argv[1]).resolve()
    finder = Finder(path)
    found = []
    for name, node in finder.main.classes.items():
        case, tests = finder.describe(finder.main, node)
        if case and tests:
            found.append(name)
        elif name.startswith("Test"):
            fail(f"{path}: the class {name} looks like a test class but is "
                 + ("no unittest.TestCase" if not case else "one without test_ methods") + ": nothing would run it")
    if not found:
        fail(f"{path} holds no unittest.TestCase class with test_ methods")
    print("\n".join(found))


if __name__ == "__main__":
    main()
