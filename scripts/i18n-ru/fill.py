#!/usr/bin/env python3
"""Fills the translations of a Qt .ts catalogue from a table of texts.

Usage: fill.py TABLE CATALOGUE [--check]

TABLE rows are "source<TAB>translation" or "selector<TAB>source<TAB>translation",
where the selector is a context name or a disambiguation comment (which wins over
the context); both texts are in C escape form. Forms of a numerus translation are separated by "||"; a single
form serves every form the catalogue's language has. Lines starting with "#" are
comments.

Every current message the table knows gets the table's translation and loses
type="unfinished"; messages the table lacks keep their text. The catalogue is
edited in place, keeping lupdate's layout. Texts the table lacks are listed on
standard error, and the exit code is 1 when any is left unfinished; --check
only reports, writing nothing.
"""
import html
import re
import sys

MESSAGE = re.compile(r"(?P<open><message(?P<attrs>[^>]*)>)(?P<body>.*?)</message>", re.S)
CONTEXT = re.compile(r"<context>(?P<body>.*?)</context>", re.S)
NAME = re.compile(r"<name>(.*?)</name>", re.S)
SOURCE = re.compile(r"<source>(.*?)</source>", re.S)
COMMENT = re.compile(r"<comment>(.*?)</comment>", re.S)
TRANSLATION = re.compile(r"(?P<indent>[ \t]*)<translation(?P<attrs>[^>]*?)(?:/>|>(?P<text>.*?)</translation>)", re.S)
NUMERUSFORM = re.compile(r"<numerusform[^>]*?(?:/>|>(.*?)</numerusform>)", re.S)
LANGUAGE = re.compile(r'<TS[^>]*\blanguage="([^"]*)"')
ESCAPES = {"n": "\n", "t": "\t", '"': '"', "'": "'", "\\": "\\", "r": "\r"}

# Plural forms Qt uses for a language (first part of the language code).
FORM_COUNTS = {"ru": 3, "uk": 3, "be": 3, "pl": 3, "en": 2, "zh": 1, "ja": 1, "ko": 1}


def unescape(text):
    return re.sub(r"\\(.)", lambda m: ESCAPES.get(m.group(1), "\\" + m.group(1)), text)


def xml_text(text):
    return html.escape(text, quote=False).replace('"', "&quot;").replace("'", "&apos;")


PLACEHOLDER = re.compile(r"%(?:\d+|n)")


def mismatch(source, translation):
    """Why a translation cannot stand for its source: placeholders or line breaks differ."""
    for form in translation.split("||"):
        if sorted(PLACEHOLDER.findall(source)) != sorted(PLACEHOLDER.findall(form)):
            return "placeholders differ"
        if source.count("\n") != form.count("\n"):
            return "line breaks differ"
    return None


def load_table(path):
    plain, selected = {}, {}
    with open(path, encoding="utf-8") as table:
        for number, row in enumerate(table, 1):
            row = row.rstrip("\n")
            if not row or row.startswith("#"):
                continue
            cells = row.split("\t")
            if len(cells) == 2:
                plain[unescape(cells[0])] = unescape(cells[1])
            elif len(cells) == 3:
                selected[(cells[0], unescape(cells[1]))] = unescape(cells[2])
            else:
                sys.exit(f"{path}:{number}: expected two or three tab-separated cells")
            problem = mismatch(unescape(cells[-2]), unescape(cells[-1]))
            if problem:
                sys.exit(f"{path}:{number}: {problem}")
    return plain, selected


def forms_of(translation, count):
    forms = translation.split("||")
    if len(forms) == 1:
        return forms * count
    if len(forms) != count:
        raise ValueError(f"{len(forms)} plural forms given, the catalogue's language has {count}")
    return forms


def fill_message(match, context, table, form_count, missing):
    plain, selected = table
    body = match.group("body")
    found = TRANSLATION.search(body)
    if not found:
        return match.group(0)
    attrs = found.group("attrs")
    if "vanished" in attrs or "obsolete" in attrs:
        return match.group(0)
    source = html.unescape(SOURCE.search(body).group(1))
    comment_match = COMMENT.search(body)
    comment = html.unescape(comment_match.group(1)) if comment_match else ""
    # A disambiguation names one message, a context all of its messages with that source.
    translation = selected.get((comment, source)) if comment else None
    if translation is None:
        translation = selected.get((context, source))
    if translation is None:
        translation = plain.get(source)
    if translation is None:
        if "unfinished" in attrs:
            missing.append((context, source, comment))
        return match.group(0)
    indent = found.group("indent")
    kept = re.sub(r'\s*type="unfinished"', "", attrs)
    if 'numerus="yes"' in match.group("attrs"):
        try:
            forms = forms_of(translation, form_count)
        except ValueError as error:
            raise ValueError(f"{context}: {source!r}: {error}") from None
        inner = "".join(f"\n{indent}    <numerusform>{xml_text(f)}</numerusform>" for f in forms)
        element = f"{indent}<translation{kept}>{inner}\n{indent}</translation>"
    else:
        element = f"{indent}<translation{kept}>{xml_text(translation)}</translation>"
    body = body[: found.start()] + element + body[found.end() :]
    return match.group("open") + body + "</message>"


def fill(catalogue, table):
    language = LANGUAGE.search(catalogue)
    code = (language.group(1) if language else "ru").replace("-", "_").split("_")[0]
    form_count = FORM_COUNTS.get(code, 2)
    missing = []

    def fill_context(context_match):
        context_body = context_match.group("body")
        name = html.unescape(NAME.search(context_body).group(1))
        return "<context>" + MESSAGE.sub(lambda m: fill_message(m, name, table, form_count, missing), context_body) + "</context>"

    return CONTEXT.sub(fill_context, catalogue), missing


def main():
    args = [a for a in sys.argv[1:] if a != "--check"]
    if len(args) != 2:
        sys.exit(__doc__)
    table_path, catalogue_path = args
    with open(catalogue_path, encoding="utf-8") as f:
        catalogue = f.read()
    try:
        filled, missing = fill(catalogue, load_table(table_path))
    except ValueError as error:
        sys.exit(f"{catalogue_path}: {error}")
    if "--check" not in sys.argv and filled != catalogue:
        with open(catalogue_path, "w", encoding="utf-8") as f:
            f.write(filled)
    for context, source, comment in missing:
        where = f"{context} [{comment}]" if comment else context
        sys.stderr.write(f"unfinished: {where}: {source!r}\n")
    return 1 if missing else 0


sys.exit(main())
