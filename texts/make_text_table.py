#!/usr/bin/env python3
"""The table of every text in English and Chinese, made from the translators'
Qt Linguist file (translations/bootpane_zh_CN.ts) at build time.

  make_text_table.py TS OUTPUT.cpp         writes the C++ table
  make_text_table.py TS --check DIR...     lists every text the sources in
                                           DIR... use that lacks its Chinese

Either fails (status 1) where a message of the file is unfinished or has no
translation, or where a translation drops or adds a placeholder (%1 ...) that
its source has: a text must never come out in English inside a Chinese line,
nor lose what it names.
"""

import pathlib
import re
import sys
import xml.etree.ElementTree as ElementTree

# The texts where a translation words the line without one of its source's
# values, on purpose: the window's own message names the container alone.
PLACEHOLDERS_DROPPED = {("Cli", "unpacked %1 into %2")}


def read_messages(ts_path):
    messages = {}
    problems = []
    for context in ElementTree.parse(ts_path).getroot().iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            source = message.findtext("source") or ""
            translation = message.find("translation")
            text = translation.text if translation is not None else None
            kind = translation.get("type") if translation is not None else None
            if not text or kind in ("unfinished", "vanished", "obsolete"):
                problems.append(f"{ts_path}: [{name}] {source!r} has no Chinese")
                continue
            key = (name, source)
            if key in messages:
                problems.append(f"{ts_path}: [{name}] {source!r} is given twice")
            wanted = set(re.findall(r"%\d", source))
            given = set(re.findall(r"%\d", text))
            if wanted != given and not (key in PLACEHOLDERS_DROPPED and given < wanted):
                problems.append(f"{ts_path}: [{name}] {source!r}: the Chinese has {sorted(given)}, not {sorted(wanted)}")
            messages[key] = text
    return messages, problems


def c_literal(text):
    # Octal escapes for everything outside printable ASCII: a hexadecimal one
    # would run on into a following digit or letter.
    out = []
    for byte in text.encode("utf-8"):
        char = chr(byte)
        if char in '"\\':
            out.append("\\" + char)
        elif 0x20 <= byte < 0x7F:
            out.append(char)
        else:
            out.append(f"\\{byte:03o}")
    return '"' + "".join(out) + '"'


def write_table(messages, output):
    lines = [
        "// Made by texts/make_text_table.py from texts/translations/bootpane_zh_CN.ts;",
        "// edit that file, not this one.",
        '#include "texts/text_table.h"',
        "",
        "namespace bootpane {",
        "",
        "namespace {",
        "constexpr TextEntry kEntries[] = {",
    ]
    for (context, source), chinese in sorted(messages.items(), key=lambda item: (item[0][0].encode(), item[0][1].encode())):
        lines.append(f"    {{{c_literal(context)}, {c_literal(source)}, {c_literal(chinese)}}},")
    lines += [
        "};",
        "}  // namespace",
        "",
        "std::span<const TextEntry> TextTable() { return kEntries; }",
        "",
        "}  // namespace bootpane",
        "",
    ]
    text = "\n".join(lines)
    path = pathlib.Path(output)
    # Written only when it changed, so that a build after an unrelated edit of
    # the .ts file's comments recompiles nothing.
    if not path.exists() or path.read_text(encoding="utf-8") != text:
        path.write_text(text, encoding="utf-8")


# A string literal and those that follow it: C++ joins "a" "b" into one.
LITERALS = r'((?:\s*"(?:[^"\\]|\\.)*")+)'
# Tr("..."): the text of the folder's own context, ConvertText("...") and
# LimitText("...") of theirs; BOOTPANE_TEXT("Ctx", "...") and
# QT_TRANSLATE_NOOP("Ctx", "...") name theirs.
MARKED = re.compile(r'\b(?:BOOTPANE_TEXT|QT_TRANSLATE_NOOP)\(\s*"(\w+)"\s*,' + LITERALS + r"\s*\)")
TR = re.compile(r"\b(Tr|ConvertText|LimitText)\(" + LITERALS + r"\s*[,)]")
FOLDER_CONTEXTS = {"cli": "Cli", "convert": "Convert"}
FUNCTION_CONTEXTS = {"ConvertText": "Convert", "LimitText": "Limits"}


def join_literals(literals):
    parts = re.findall(r'"((?:[^"\\]|\\.)*)"', literals)
    return bytes("".join(parts), "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")


def used_texts(folders):
    for folder in folders:
        folder = pathlib.Path(folder)
        context = FOLDER_CONTEXTS.get(folder.name)
        for path in sorted(folder.rglob("*")):
            if path.suffix not in (".cpp", ".h"):
                continue
            code = path.read_text(encoding="utf-8")
            for match in MARKED.finditer(code):
                yield path, match.group(1), join_literals(match.group(2))
            for match in TR.finditer(code):
                named = FUNCTION_CONTEXTS.get(match.group(1), context)
                if named:
                    yield path, named, join_literals(match.group(2))


def main(arguments):
    if len(arguments) >= 2 and arguments[1] == "--check":
        messages, problems = read_messages(arguments[0])
        for path, context, source in used_texts(arguments[2:]):
            if (context, source) not in messages:
                problems.append(f"{path}: [{context}] {source!r} has no Chinese")
    elif len(arguments) == 2:
        messages, problems = read_messages(arguments[0])
        if not problems:
            write_table(messages, arguments[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    for problem in problems:
        print(problem, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
