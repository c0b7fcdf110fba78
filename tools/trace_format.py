"""The trace of the trace build read and written, for the tools (the format: sim/README.md,
"The trace"; the replaying host reads it with sim/replay/trace_reader.h, the same rules).

Read, each line becomes its event in the whole form: every call an object with its seq,
depth, ordinal and arguments in full, each region ("filled", "wrote") its whole bytes (as
bytes), every text spelt out. Written, events of the whole form take the short form again."""
import json
import re

FORMAT = 2
TEXT_MEMORY = 32  # the texts a short call may name again
MAX_NESTING = 8   # lists and objects in a line, as the replaying host bounds them
SEQ_MOST, DEPTH_MOST = 1 << 53, 1000


class TraceError(Exception):
    pass


def apply_runs(runs, data):
    """`data` (a bytearray) with runs "OFFSET:HEX" apart by spaces written over it."""
    for token in runs.split(" ") if runs else []:
        offset, _, digits = token.partition(":")
        try:
            run = bytes.fromhex(digits)
        except ValueError:
            run = b""
        if not offset.isdigit() or not run or int(offset) + len(run) > len(data):
            raise TraceError(f"a run must be OFFSET:HEX within its bytes: {token[:40]}")
        data[int(offset):int(offset) + len(run)] = run
    return data


def runs_of(data, base):
    """The runs that make `data` of `base` (as long)."""
    out, i, n = [], 0, len(data)
    while i < n:
        if data[i] == base[i]:
            i += 1
            continue
        end, same = i + 1, 0
        while end < n:
            if data[end] != base[end]:
                same = 0
            else:
                same += 1
                if same > 3:
                    end -= 3
                    break
            end += 1
        end = min(end, n)
        while end > i and data[end - 1] == base[end - 1]:
            end -= 1
        out.append(f"{i}:{data[i:end].hex()}")
        i = end
    return " ".join(out)


def region_value(value, previous):
    """A region's bytes from its value: runs against its last showing ("=LENGTH" first: anew,
    from zero bytes), or whole in hexadecimal."""
    if not isinstance(value, str):
        raise TraceError("a region must be a text")
    if value and ":" not in value and not value.startswith("="):
        return bytes.fromhex(value)
    tokens = value.split(" ", 1) if value else []
    if tokens and tokens[0].startswith("="):
        if not tokens[0][1:].isdigit() or len(tokens[0]) > 9 or int(tokens[0][1:]) > 65536:
            raise TraceError("a region's length must be a number")
        data = bytearray(int(tokens[0][1:]))
        value = tokens[1] if len(tokens) > 1 else ""
    elif previous is None:
        raise TraceError("it changes before the trace showed it whole")
    else:
        data = bytearray(previous)
    return bytes(apply_runs(value, data))


def text_bytes(text):
    """The bytes a trace text stands for (its code points are the bytes)."""
    return text.encode("latin-1")


def text_of(raw):
    return raw.decode("latin-1")


_STRING = re.compile(rb'"(?:[^"\\]|\\.)*"?')
_NOT_BRACKETS = bytes(b for b in range(256) if b not in b"[]{}")


def nesting_fault(line):
    """Why a line (bytes) nests deeper than MAX_NESTING outside its strings; "" when it does not."""
    if line.count(b"[") + line.count(b"{") <= MAX_NESTING:
        return ""
    depth = 0
    for c in _STRING.sub(b"", line).translate(None, _NOT_BRACKETS):
        if c in (0x5B, 0x7B):
            depth += 1
            if depth > MAX_NESTING:
                return f"lists and objects nested deeper than {MAX_NESTING} levels"
        else:
            depth -= 1
    return ""


def _whole(v, lo, hi):
    return isinstance(v, int) and not isinstance(v, bool) and lo <= v <= hi


_ADDRESS = re.compile(r"0x[0-9a-fA-F]{1,16}")
_HEX = re.compile(r"(?:[0-9a-fA-F]{2})*")


def _address(v):
    return isinstance(v, str) and _ADDRESS.fullmatch(v) is not None


def _hex_fault(key, v):
    if not isinstance(v, str) or _HEX.fullmatch(v) is None:
        return f'"{key}" must be hexadecimal bytes'
    return ""


def bytes_fault(value):
    """What is wrong with an event's hex ("hex", "hexOut", "record", the regions: whole bytes
    in hexadecimal) and texts ("text", "textOut": code points 0-255); "" when nothing is."""
    if isinstance(value, list):
        for v in value:
            if isinstance(v, (list, dict)):
                f = bytes_fault(v)
                if f:
                    return f
        return ""
    if not isinstance(value, dict):
        return ""
    for key, v in value.items():
        if v is None or isinstance(v, int):
            continue
        if key in ("hex", "hexOut", "record"):
            f = _hex_fault(key, v)
        elif key in ("filled", "wrote"):
            f = ""  # regions: read (and checked) as runs or whole hex already
        elif key in ("text", "textOut"):
            f = (f'"{key}" must be a text' if not isinstance(v, str)
                 else f'"{key}" must hold code points 0-255 only' if not _bytes_only(v) else "")
        else:
            f = bytes_fault(v)
        if f:
            return f
    return ""


def _bytes_only(text):
    try:
        text.encode("latin-1")
        return True
    except UnicodeEncodeError:
        return False


def _value_fault(v, where):
    if v is None:
        return ""
    if isinstance(v, bool) or isinstance(v, float):
        return f"{where} must be a whole number"
    if isinstance(v, int):
        return "" if -(1 << 63) <= v < (1 << 63) else f"{where} must be a whole number"
    if not isinstance(v, dict):
        return f"{where} must be a number, null or an object"
    for key, x in v.items():
        if key in ("module", "address"):
            if not _address(x):
                return f"{where}.{key} must be an address 0x..."
        elif key in ("text", "textOut", "hex", "hexOut"):
            if not isinstance(x, str):
                return f"{where}.{key} must be a text"
        elif key == "numberOut":
            if not _whole(x, -(1 << 31), (1 << 32) - 1):
                return f"{where}.numberOut must be a whole number of 32 bits"
        elif key == "table":
            if not _whole(x, 0, 65535):
                return f"{where}.table must be a table's number, 0 to 65535"
        elif key == "recordSize":
            if not _whole(x, -32768, 32767):
                return f"{where}.recordSize must be a size of 16 bits"
        elif key in ("recordHook", "previous", "block", "blockOut"):
            if x is not None and not (isinstance(x, dict) and len(x) == 1
                                      and (_address(x.get("address")) or _address(x.get("module")))):
                return f"{where}.{key} must be null or an address"
        else:
            return f"{where}.{key} is no field of a value"
    return ""


def shape_fault(e):
    """What is wrong with the shape of an event in the whole form (the fields the tools read,
    of their types and ranges, as the replaying host checks them); "" when nothing is."""
    kind = e.get("event")
    if kind in ("call", "entry"):
        if not _whole(e.get("seq"), 1, SEQ_MOST):
            return '"seq" must be a whole number from 1'
        if not _whole(e.get("depth"), 0, DEPTH_MOST):
            return '"depth" must be a whole number from 0 to 1000'
        args = e.get("args")
        if not isinstance(args, list):
            return '"args" must be a list'
        if len(args) > 64:
            return '"args" must be at most 64 values'
        for i, a in enumerate(args):
            f = _value_fault(a, f'"args"[{i}]')
            if f:
                return f
    if kind == "call":
        if not _whole(e.get("ordinal"), 0, 65535):
            return '"ordinal" must be an ordinal, 0 to 65535'
        if "name" in e and not isinstance(e["name"], str):
            return '"name" must be a text'
        return _value_fault(e.get("result"), '"result"')
    if kind == "entry":
        if not isinstance(e.get("entry"), str):
            return '"entry" must be a text'
        if e.get("within") is not None and not _whole(e["within"], 1, SEQ_MOST):
            return '"within" must be null or a seq'
        return _value_fault(e["address"], '"address"') if e.get("address") is not None else ""
    if kind == "answer":
        if not _whole(e.get("seq"), 1, SEQ_MOST):
            return '"seq" must be a whole number from 1'
        if "entry" in e and not isinstance(e["entry"], str):
            return '"entry" must be a text'
        if not _whole(e.get("answer"), -(1 << 63), (1 << 63) - 1):
            return '"answer" must be a whole number'
        return ""
    if kind == "lost":
        if "events" in e and not _whole(e["events"], 0, SEQ_MOST):
            return '"events" must be a count'
        if "why" in e and not isinstance(e["why"], str):
            return '"why" must be a text'
        return ""
    return '"event" must be trace (the first line only), entry, answer, call or lost'


def header_fault(e):
    """What is wrong with the trace's first line, the load's facts; "" when nothing is."""
    if not isinstance(e.get("module"), str):
        return '"module" must be a text'
    if "base" in e and not _address(e["base"]):
        return '"base" must be an address 0x...'
    missing = e.get("missingOrdinals", [])
    if not isinstance(missing, list) or not all(_whole(o, 0, 65535) for o in missing):
        return '"missingOrdinals" must be a list of ordinals, 0 to 65535'
    mask = e.get("featureMask")
    if mask is not None and not _whole(mask, 0, 0xFFFFFFFF):
        return '"featureMask" must be null or a mask of 32 bits'
    for flag in ("hostModule", "hostCallback"):
        if flag in e and not isinstance(e[flag], bool):
            return f'"{flag}" must be true or false'
    return ""


class Reading:
    """A trace's lines read in order as they are taken: iterated, the events in the whole form,
    one at a time (the file is read as it goes, nothing kept of the events); after the last,
    `torn` (the last line when the run ended while writing it) and `lost`, `lost_why` (the
    events the trace could not take). `events` reads them all into a list."""

    def __init__(self, path):
        self.path = path
        self.torn, self.lost, self.lost_why = b"", None, ""

    def __iter__(self):
        with open(self.path, "rb") as f:
            size, breaks = 0, False
            while True:  # a file of nothing else than zero bytes and line breaks is no trace
                chunk = f.read(1 << 16)
                if not chunk:
                    raise TraceError("line 1: " + empty_file_fault(b"\n" if breaks else b"\0" if size else b""))
                if chunk.strip(b"\0\n\r"):
                    break
                size += len(chunk)
                breaks = breaks or b"\n" in chunk or b"\r" in chunk
            f.seek(0)
            self.torn, self.lost, self.lost_why = b"", None, ""
            self.regions, self.texts, self.last_seq, self.open, self.first = {}, [], 0, 0, True
            for number, line in enumerate(f, 1):
                if not line.endswith(b"\n"):
                    self.torn = line.rstrip(b"\0")  # a run that died leaves the rest as zero bytes
                    break
                line = line[:-1]
                if not line:
                    continue
                try:
                    fault = nesting_fault(line)
                    if fault:
                        raise TraceError(fault)
                    try:
                        event = json.loads(line, parse_constant=_no_constant, object_pairs_hook=_unique_keys)
                    except ValueError as e:
                        raise TraceError(f"is not JSON: {e}") from None
                    event = self.whole(event)
                except (ValueError, TypeError, AttributeError, KeyError, IndexError, RecursionError, TraceError) as e:
                    raise TraceError(f"line {number}: {e}") from None
                yield event

    @property
    def events(self):
        return list(self)

    def whole(self, event):
        if self.first:
            self.first = False
            if not isinstance(event, dict) or event.get("event") != "trace":
                raise TraceError("the first line is no trace's")
            if event.get("format") != FORMAT or isinstance(event.get("format"), bool):
                raise TraceError(f"the trace's format is {json.dumps(event.get('format'))}; this tool reads format {FORMAT}")
            fault = header_fault(event)
            if fault:
                raise TraceError(fault)
            return event
        if isinstance(event, list):
            event = self.whole_call(event)
        elif not isinstance(event, dict):
            raise TraceError("a line must be an event")
        if "event" in event and not isinstance(event["event"], str):
            raise TraceError('"event" must be a text')
        for key in ("seq", "within"):
            if event.get(key) is not None and not _whole(event[key], 1, SEQ_MOST):
                raise TraceError(f'"{key}" must be a whole number from 1')
        kind = event.get("event")
        if kind in ("entry", "call"):
            event.setdefault("seq", self.last_seq + 1)
            event.setdefault("depth", self.open)
            self.last_seq = max(self.last_seq, event["seq"], event.get("within") or 0)
            if kind == "entry":
                self.open += 1
        elif kind == "answer":
            self.open -= 1
        elif kind == "lost":
            self.lost, self.lost_why = event.get("events"), event.get("why", "")
        for field in ("wrote", "filled"):  # a line's "wrote" shows before its "filled"
            if field in event:
                if not isinstance(event[field], dict):
                    raise TraceError(f'"{field}" must be an object of regions')
                for name, value in event[field].items():
                    try:
                        self.regions[name] = region_value(value, self.regions.get(name))
                    except (TraceError, ValueError) as e:
                        raise TraceError(f"\"{field}.{name}\": {e}") from None
                    event[field][name] = self.regions[name]
        fault = bytes_fault(event) or shape_fault(event)
        if fault:
            raise TraceError(fault)
        return event

    def whole_call(self, short):
        if not 2 <= len(short) <= 5 or not isinstance(short[0], int) or not isinstance(short[1], list):
            raise TraceError("a short call must be [ordinal, arguments, result, filled, more]")
        more = short[4] if len(short) > 4 else {}
        if not isinstance(more, dict):
            raise TraceError("a short call's fifth value must be an object")
        event = {"event": "call"}
        for key in ("seq", "depth", "name", "wrote"):
            if key in more:
                event[key] = more[key]
        event["ordinal"] = short[0]
        args = short[1]
        for key in ("text", "textOut"):  # every text first, then every text filled
            for a in args:
                if not isinstance(a, dict) or key not in a:
                    continue
                value = a[key]
                if isinstance(value, str):
                    self.texts.append(text_bytes(value))
                    continue
                place = value[0] if isinstance(value, list) and value else value
                if not isinstance(place, int) or not 1 <= place <= min(len(self.texts), TEXT_MEMORY):
                    raise TraceError(f"\"{key}\" names no text of the last {TEXT_MEMORY}")
                text = self.texts[-place]
                if isinstance(value, list):
                    how = value[1] if len(value) == 2 else None
                    if _whole(how, 0, len(text)):
                        text = text[:how]  # its beginning
                    elif not isinstance(how, str):
                        raise TraceError(f"\"{key}\" must be [text, runs] or [text, length]")
                    else:
                        text = bytes(apply_runs(how, bytearray(text)))
                    self.texts.append(text)
                a[key] = text_of(text)
        del self.texts[:-TEXT_MEMORY]
        for i, a in enumerate(args):
            if isinstance(a, str):
                if len(a) < 2 or a[0] not in "@#":
                    raise TraceError("an argument's address must be @HEX or #HEX")
                args[i] = {"address" if a[0] == "@" else "module": "0x" + a[1:]}
        event["args"] = args
        event["result"] = short[2] if len(short) > 2 else None
        if len(short) > 3 and short[3]:
            event["filled"] = short[3]
        return event


def empty_file_fault(raw):
    """Why a whole file holds no trace at all: empty, only the zero bytes a run that died before
    its first line leaves, or only line breaks; "" when it holds anything else."""
    if not raw:
        return "no trace: the file is empty"
    if not raw.strip(b"\0"):
        return "no trace: the file holds only zero bytes"
    if not raw.strip(b"\0\n\r"):
        return "no trace: the file holds only line breaks"
    return ""


def _unique_keys(pairs):
    """An object of a line, refused where it names a key twice (as the replaying host refuses it)."""
    out = {}
    for key, value in pairs:
        if key in out:
            raise TraceError(f'the key "{key[:40]}" stands twice in one object')
        out[key] = value
    return out


def _no_constant(name):
    raise ValueError(f"{name} is no JSON number")


def read(path):
    """The trace at PATH, read as it is iterated (Reading)."""
    return Reading(path)


class Writer:
    """Events of the whole form (regions as bytes) written in the short form."""

    def __init__(self, out):
        self.out, self.shown, self.texts, self.last_seq, self.open, self.first = out, {}, [], 0, 0, True

    def regions(self, regions):
        encoded = {}
        for name, data in regions.items():
            previous = self.shown.get(name)
            if previous is None or len(previous) != len(data):
                value = f"={len(data)}"
                runs = runs_of(data, bytes(len(data)))
                encoded[name] = value + (" " + runs if runs else "")
            else:
                encoded[name] = runs_of(data, previous)
            self.shown[name] = bytes(data)
        return encoded

    def text(self, value):
        raw = text_bytes(value)
        for place in range(1, len(self.texts) + 1):
            if self.texts[-place] == raw:
                return place
        if len(raw) >= 8:  # the beginning of a longer one: a copy the host cut
            for place in range(1, len(self.texts) + 1):
                if len(self.texts[-place]) > len(raw) and self.texts[-place].startswith(raw):
                    self.texts.append(raw)
                    del self.texts[:-TEXT_MEMORY]
                    return [place, len(raw)]
        self.texts.append(raw)
        del self.texts[:-TEXT_MEMORY]
        return value

    def line(self, value):
        self.out.write(json.dumps(value, ensure_ascii=True, separators=(",", ":")).encode("ascii") + b"\n")

    def write(self, event):
        if self.first:
            self.first = False
            self.line(event)
            return
        event = dict(event)
        if event.get("event") != "call":
            if "wrote" in event:
                event["wrote"] = self.regions(event["wrote"])
            if "filled" in event:
                event["filled"] = self.regions(event["filled"])
            if event.get("event") == "entry":
                self.last_seq = max(self.last_seq, event["seq"], event.get("within") or 0)
                self.open += 1
            elif event.get("event") == "answer":
                self.open -= 1
            self.line(event)
            return
        args = [dict(a) if isinstance(a, dict) else a for a in event["args"]]
        for key in ("text", "textOut"):
            for a in args:
                if isinstance(a, dict) and isinstance(a.get(key), str):
                    a[key] = self.text(a[key])
        for i, a in enumerate(args):
            if isinstance(a, dict) and len(a) == 1 and ("address" in a or "module" in a):
                key = "address" if "address" in a else "module"
                args[i] = ("@" if key == "address" else "#") + a[key][2:]
        more = {}
        if event["seq"] != self.last_seq + 1:
            more["seq"] = event["seq"]
        if event["depth"] != self.open:
            more["depth"] = event["depth"]
        if "name" in event:
            more["name"] = event["name"]
        if "wrote" in event:
            more["wrote"] = self.regions(event["wrote"])
        self.last_seq = max(self.last_seq, event["seq"])
        filled = self.regions(event["filled"]) if "filled" in event else {}
        short = [event["ordinal"], args, event.get("result")]
        if filled or more:
            short.append(filled)
        if more:
            short.append(more)
        while len(short) > 2 and short[-1] is None:
            short.pop()
        self.line(short)


def write(path, events):
    with open(path, "wb") as f:
        writer = Writer(f)
        for event in events:
            writer.write(event)
