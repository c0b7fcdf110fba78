"""The host functions as host/host_functions.inc lists them, for the trace tools: each with its
ordinal, name, parameters and what crosses with its call (its answer and its arguments' roles),
read from the list itself, so that the tools name a function and its arguments as the plug-in
does (`ORDINAL.openTable`, `argument(call, "section")`)."""
import os
import re

INC = os.path.join(os.path.dirname(os.path.realpath(__file__)), "..", "host", "host_functions.inc")


def _split(text):
    """`text` split at its commas outside parentheses, each part stripped."""
    parts, depth, current = [], 0, ""
    for c in text:
        if c == "," and depth == 0:
            parts.append(current.strip())
            current = ""
            continue
        depth += (c == "(") - (c == ")")
        current += c
    if current.strip():
        parts.append(current.strip())
    return parts


def _inner(column):
    if not (column.startswith("(") and column.endswith(")")):
        raise ValueError(f"{INC}: a column must be in parentheses: {column}")
    return _split(column[1:-1])


class Role:
    """One argument's role: its kind ("text", "textOut", "tail", ...) and what the role's
    parentheses hold (a room, a size, the tail's texts), as written."""

    def __init__(self, written):
        m = re.fullmatch(r"(\w+)(?:\((.*)\))?", written)
        if not m:
            raise ValueError(f"{INC}: a role must be a word, with what its room is in parentheses: {written}")
        self.kind, self.given = m.group(1), m.group(2) or ""

    def __repr__(self):
        return f"{self.kind}({self.given})" if self.given else self.kind


class Function:
    def __init__(self, columns):
        kind, ordinal, name, result, params, args, answer, roles = columns
        self.kind, self.ordinal, self.name, self.result = kind, int(ordinal), name, result
        self.arguments = _inner(args)
        answer = _inner(answer)
        self.answer, self.own_arguments = answer[0], "ownArguments" in answer[1:]
        self.roles = [Role(r) for r in _inner(roles)]

    def position(self, argument):
        """The position of the argument of that name."""
        return self.arguments.index(argument)


class Functions:
    """The functions by name (attributes) and by ordinal (`by_ordinal`)."""

    def __init__(self, functions):
        self.all = functions
        self.by_ordinal = {f.ordinal: f for f in functions}
        for f in functions:
            setattr(self, f.name, f)


def read(path=INC):
    functions = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("HOST_FN(") or not line.endswith(")"):
                continue
            columns = _split(line[len("HOST_FN("):-1])
            if len(columns) != 8:
                raise ValueError(f"{path}: a host function must have 8 columns: {line[:60]}")
            functions.append(Function(columns))
    if len(functions) != 106:
        raise ValueError(f"{path}: the host interface has 106 entry points, the list {len(functions)}")
    return Functions(functions)


FUNCTIONS = read()


class _Ordinals:
    """The ordinals by the functions' names: `ORDINAL.openTable` is 52256."""

    def __init__(self, functions):
        for f in functions.all:
            setattr(self, f.name, f.ordinal)


ORDINAL = _Ordinals(FUNCTIONS)


def argument(call, name):
    """A call's argument (of the trace's whole form) by its name in the list; as a position past
    the call's arguments, one the call lacks raises IndexError."""
    return call["args"][FUNCTIONS.by_ordinal[call["ordinal"]].position(name)]


def tail(call, k):
    """Value `k` of a call's printf-style tail."""
    return call["args"][len(FUNCTIONS.by_ordinal[call["ordinal"]].arguments) + k]
