#!/usr/bin/python3
"""Compares fmat's normalised text with an independent tokenizer's, on real code of this machine.

    scripts/lexer_vs_pygments.py [--fmat PATH] [--files N] [--show N] [LANG...]

For each language beyond the design's six, takes up to N files (default 300) of that language
from the Debian packages installed here (beyond the base system: node-typescript,
golang-1.19-src, rust-src, libruby3.1, lua-penlight, php-twig give TypeScript, Go, Rust, Ruby,
Lua and PHP), has Debian's pygments (python3-pygments) split each into
tokens, and builds from them the lines that fmat's normalisation should give: comments and
strings dropped (a comment that ends on its line stands as a space; a string or comment over
lines as one line break), white space compressed as fmat does. These are compared with the dump
of `fmat -_ -l LANG FILE`, line by line (a sequence alignment, since a form over lines leaves
fewer lines than the source has), and the share of lines that differ is printed per language.
`--show N` prints N differing lines per language, with their file; `--worst N` the N files with
the most differing lines.

Rules of fmat that pygments does not share are applied to pygments' side, so that they do not
count: a here-document's lines are text, not a string; an SQL "quoted identifier" and a Ruby
symbol are names; the ${...} of a template literal, the $(...) of a double-quoted shell string
and the #{...} of a Ruby string belong to the string; the shell's escapes, `...` and ${...} outside
quotes are code; HTML has no strings, and its <style> and <script> hold code; an unquoted CSS
url(...) is code; a Ruby symbol in quotes (:"...") is a string after its colon; Perl's <STDIN>
reads a line (code), and what follows its __END__ or __DATA__ is data (a comment).

Faults of pygments' own are mended on its side where they are plain (see PYGMENTS_MENDS): its
Rust lexer reads a raw string or a character after a colon as a type name, and takes comments and
byte strings inside a #[...] attribute as part of it; its Lua lexer reads ([[ as punctuation; its
Perl lexer knows m and s with a few delimiters only and neither tr nor y, takes the white space of
qw (...) for its delimiter and the operator's name before => (a hash key) for an operator, reads
the defined-or // as an empty pattern, knows only some pattern modifiers (none after qr), needs a
=cut to end POD and runs a POD block with no text on to the next block's =cut, reads a comment
after sub NAME as code, and takes the ; after a here-document's opener into its lines; its Ruby
lexer knows no %i[...] and reads x %= y as a percent literal; its CSS lexer knows no quoted string in a block nested in a
rule (GTK's key bindings).
"""
import argparse
import difflib
import os
import re
import subprocess
import sys

try:
    import pygments.lexers
    from pygments.lexer import ExtendedRegexLexer, LexerContext
    from pygments.token import Comment, String, Token, Error, _TokenType
except ImportError:
    sys.stderr.write("needs Debian's python3-pygments (apt-get install python3-pygments)\n")
    sys.exit(77)

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# fmat's name, pygments' lexer, the folders searched and the file name endings taken.
LANGUAGES = [
    ("python", "python", ["/usr/lib/python3/dist-packages", "/usr/lib/python3.11"], (".py",)),
    ("javascript", "javascript", ["/usr/share/javascript", "/usr/share/nodejs", "/usr/lib/nodejs"],
     (".js",)),
    ("typescript", "typescript", ["/usr/share/nodejs", "/usr/lib/nodejs"], (".ts",)),
    ("go", "go", ["/usr/share/go-1.19/src", "/usr/lib/go-1.19/src", "/usr/share/gocode"], (".go",)),
    ("rust", "rust", ["/usr/src/rustc-1.63.0", "/usr/share/cargo"], (".rs",)),
    ("shell", "bash", ["/usr/share", "/usr/lib", "/etc", "/usr/bin", "/usr/sbin"], (".sh",)),
    ("perl", "perl", ["/usr/share/perl5", "/usr/share/perl", "/usr/lib/x86_64-linux-gnu/perl"],
     (".pm", ".pl")),
    ("php", "php", ["/usr/share/php"], (".php",)),
    ("ruby", "ruby", ["/usr/lib/ruby", "/usr/share/ruby"], (".rb",)),
    ("sql", "sql", ["/usr/share"], (".sql",)),
    ("lua", "lua", ["/usr/share/lua"], (".lua",)),
    ("r", "r", ["/usr/lib/R", "/usr/share/R"], (".r", ".R")),
    ("css", "css", ["/usr/share"], (".css",)),
    ("html", "html", ["/usr/share/doc", "/usr/share"], (".html", ".htm")),
]

# States in which pygments is inside a string, whatever the tokens it gives there.
STRING_STATES = {
    "javascript": {"interp", "interp-inside"},
    "typescript": {"interp", "interp-inside"},
    "bash": {"string"},
    "php": {"string"},
    "python": {"fstringescape", "tdqf", "tsqf", "dqf", "sqf", "rfdqf", "expr-inside-fstring",
               "expr-inside-fstring-inner"},
}


def tokens_with_states(lexer, text):
    """RegexLexer.get_tokens_unprocessed with the state stack of each token, on the text as it is
    (no newline or tab conversion, which would move bytes). A lexer with a context of its own
    gives its tokens without states."""
    if isinstance(lexer, ExtendedRegexLexer):
        yield from extended_tokens_with_states(lexer, text)
        return
    tokendefs = lexer._tokens
    stack = ["root"]
    statetokens = tokendefs["root"]
    pos = 0
    while True:
        for rexmatch, action, new_state in statetokens:
            m = rexmatch(text, pos)
            if not m:
                continue
            states = tuple(stack)
            if action is not None:
                if type(action) is _TokenType:
                    yield pos, action, m.group(), states
                else:
                    for p, t, v in action(lexer, m):
                        yield p, t, v, states
            pos = m.end()
            if new_state is not None:
                if isinstance(new_state, tuple):
                    for state in new_state:
                        if state == "#pop":
                            if len(stack) > 1:
                                stack.pop()
                        elif state == "#push":
                            stack.append(stack[-1])
                        else:
                            stack.append(state)
                elif isinstance(new_state, int):
                    if abs(new_state) >= len(stack):
                        del stack[1:]
                    else:
                        del stack[new_state:]
                elif new_state == "#push":
                    stack.append(stack[-1])
                statetokens = tokendefs[stack[-1]]
            break
        else:
            if pos >= len(text):
                break
            if text[pos] == "\n":
                stack = ["root"]
                statetokens = tokendefs["root"]
            yield pos, Error, text[pos], tuple(stack)
            pos += 1


# A here-document as Perl, Ruby and the shell write it: its lines are text to fmat.
HERE_DOC = re.compile(r"<<[-~]?(['\"]?)\\?([A-Za-z_]\w*)\1[^\n]*\n(.*?\n)?[ \t]*\2[ \t\r]*$",
                      re.S | re.M)
SHELL_HERE_DOC = re.compile(
    r"<<-?[ \t]*(['\"]?)\\?([A-Za-z_]\w*)\1[^\n]*\n(.*?\n)?\t*\2[ \t\r]*$", re.S | re.M)


def extended_tokens_with_states(lexer, text):
    """The same for a lexer that keeps its state in a context (Ruby's)."""
    tokendefs = lexer._tokens
    ctx = LexerContext(text, 0)
    statetokens = tokendefs["root"]
    while True:
        for rexmatch, action, new_state in statetokens:
            m = rexmatch(text, ctx.pos, ctx.end)
            if not m:
                continue
            states = tuple(ctx.stack)
            if action is not None:
                if type(action) is _TokenType:
                    yield ctx.pos, action, m.group(), states
                    ctx.pos = m.end()
                else:
                    for p, t, v in action(lexer, m, ctx):
                        yield p, t, v, states
                    if not new_state:
                        statetokens = tokendefs[ctx.stack[-1]]
            if new_state is not None:
                if isinstance(new_state, tuple):
                    for state in new_state:
                        if state == "#pop":
                            if len(ctx.stack) > 1:
                                ctx.stack.pop()
                        elif state == "#push":
                            ctx.stack.append(ctx.stack[-1])
                        else:
                            ctx.stack.append(state)
                elif isinstance(new_state, int):
                    if abs(new_state) >= len(ctx.stack):
                        del ctx.stack[1:]
                    else:
                        del ctx.stack[new_state:]
                elif new_state == "#push":
                    ctx.stack.append(ctx.stack[-1])
                statetokens = tokendefs[ctx.stack[-1]]
            break
        else:
            if ctx.pos >= ctx.end:
                break
            if text[ctx.pos] == "\n":
                ctx.stack = ["root"]
                statetokens = tokendefs["root"]
            yield ctx.pos, Error, text[ctx.pos], tuple(ctx.stack)
            ctx.pos += 1


def mend_rust(lexer):
    """Rust: after a colon, pygments takes the next name as a type, so r#"..."# and 'c' there are
    read as a name and a lifetime; inside #[...] it knows only plain strings. Its own rules for
    these (of the state 'base') go first in those states."""
    if getattr(lexer.__class__, "_fmat_mended", False):
        return
    tokens = lexer._tokens

    def rules_for(*texts):
        return [rule for rule in tokens["base"]
                if any(rule[0](t) and rule[0](t).end() == len(t) for t in texts)]

    tokens["typename"][0:0] = rules_for('r#"x"#', "'c'")
    # Its run of attribute text stops at what may open a comment or a byte string.
    preproc = [(re.compile(r'[^"\]\[/b]+').match, Comment.Preproc, None),
               (re.compile(r"[/b]").match, Comment.Preproc, None)]
    tokens["attribute["][0:0] = rules_for("// c\n", "/*", 'b"') + preproc
    lexer.__class__._fmat_mended = True


def mend_lua(lexer):
    """Lua: pygments' run of punctuation takes the [[ of a long string right after a bracket or a
    dot (f([[...]])), so the string's lines are read as code. A run that stops before [[ or [=[
    goes first."""
    if getattr(lexer.__class__, "_fmat_mended", False):
        return
    run = re.compile(r"(?:(?!\[=*\[)[\[\]{}().,:;])+")
    lexer._tokens["base"][0:0] = [(run.match, Token.Punctuation, None)]
    lexer.__class__._fmat_mended = True


# Where a Perl quote-like operator may begin: not inside a name, after a sigil, -s or ->y.
PERL_QUOTE_AT = r"(?<![\w$@%&>:-])"
# One delimited part that is no bracket, its delimiter in group `n`, and a part in brackets.
PERL_PART = r"(?:\\.|(?!\{n})[^\\])*\{n}"
PERL_BRACKETS = r"(?:\{(?:\\.|[^\\}])*\}|\[(?:\\.|[^\\\]])*\]|\((?:\\.|[^\\)])*\)|<(?:\\.|[^\\>])*>)"


def mend_perl(lexer):
    """Perl: pygments knows m and s with a few delimiters only (m|...|, s,...,..., s*...*...* are
    code to it), and neither tr nor y; it takes qw (...)'s white space for the delimiter; it reads
    the defined-or // after a value as an empty pattern; and its POD needs a =cut (POD runs to the
    end of the file without one), and a POD block with no text before its =cut (=back, a blank
    line, =cut) runs on to the next block's =cut. Rules for these go first in its root state."""
    if getattr(lexer.__class__, "_fmat_mended", False):
        return
    flags = re.M | re.S
    no_delimiter = r"\w\s=;)}\]>"
    rules = [
        (r"^=[a-zA-Z0-9]+(?=\s)(?:.*?\n=cut|.*)", Comment.Multiline, None),
        (r"(?<=[)}\]])(\s*)(//=?)", None, None),
        (r"(\$\w+)(\s*)(//=?)", None, None),
        (PERL_QUOTE_AT + r"(?:tr|y)\s*" + PERL_BRACKETS + r"\s*" + PERL_BRACKETS + r"[a-z]*",
         String.Regex, None),
        (PERL_QUOTE_AT + r"(?:s|tr|y)([^{{(<\[{0}])".format(no_delimiter) +
         PERL_PART.format(n=1) + PERL_PART.format(n=1) + r"[a-z]*", String.Regex, None),
        (PERL_QUOTE_AT + r"m([^{{(<\[{0}])".format(no_delimiter) + PERL_PART.format(n=1) +
         r"[a-z]*", String.Regex, None),
        (PERL_QUOTE_AT + r"(?:q|qq|qw|qr|qx)\s+" + PERL_BRACKETS, String.Other, None),
        (PERL_QUOTE_AT + r"(?:q|qq|qw|qr|qx|m|s|tr|y)(?=\s*=>)", Token.Name, None),
    ]
    from pygments.lexer import bygroups
    from pygments.token import Operator, Whitespace, Name
    actions = {1: bygroups(Whitespace, Operator), 2: bygroups(Name.Variable, Whitespace, Operator)}
    compiled = []
    for n, (pattern, token, state) in enumerate(rules):
        compiled.append((re.compile(pattern, flags).match, actions.get(n, token), state))
    lexer._tokens["root"][0:0] = compiled
    lexer._tokens["funcname"][0:0] = [(re.compile(r"\#.*?$", flags).match, Comment.Single, None)]
    lexer.__class__._fmat_mended = True


# Perl's pattern modifiers, which pygments takes only in part (and none after qr).
PERL_MODIFIERS = re.compile(r"[msixpodualngcer]+$")


def mend_css(lexer):
    """CSS: in a block nested in a rule (GTK's key bindings: bind "<ctrl>b" { "move-cursor" (...)
    }) pygments knows no quoted string and gives each byte as an error. A quoted string goes last
    in each state, where nothing else matched."""
    if getattr(lexer.__class__, "_fmat_mended", False):
        return
    for rules in lexer._tokens.values():
        rules.append((re.compile(r'"(?:\\.|[^"\\\n])*"').match, String.Double, None))
        rules.append((re.compile(r"'(?:\\.|[^'\\\n])*'").match, String.Single, None))
    lexer.__class__._fmat_mended = True


def mend_ruby(lexer):
    """Ruby: pygments does not know %i[...] (an array of symbols) and reads x %= y as a percent
    literal delimited by =. Rules for these go first in its root state."""
    if getattr(lexer.__class__, "_fmat_mended", False):
        return
    from pygments.token import Operator
    rules = [
        (re.compile(r"(?<=\s)%=(?=\s)").match, Operator, None),
        (re.compile(r"%[iI]" + PERL_BRACKETS).match, String.Other, None),
    ]
    lexer._tokens["root"][0:0] = rules
    lexer.__class__._fmat_mended = True


PYGMENTS_MENDS = {"rust": mend_rust, "lua": mend_lua, "perl": mend_perl, "css": mend_css,
                  "ruby": mend_ruby}


def in_string_state(lang, states):
    if lang == "ruby":
        return any(("string" in s or "regex" in s or "backtick" in s or s == "simple-sym")
                   for s in states[1:])
    return any(s in STRING_STATES.get(lang, ()) for s in states[1:])


READLINE = re.compile(r"<(?:\$?\w*|=)>$")


def kind_of(lang, ttype, states, value=""):
    """'c' comment, 's' string, or None for code."""
    if lang == "html":
        # Markup has no strings, and <style> and <script> hold code.
        if ttype in String or any(s.endswith("-content") for s in states):
            return None
    if in_string_state(lang, states):
        return "s"
    # Here-documents are text; SQL's "quoted identifiers" and Ruby's symbols are names.
    if ttype in String.Heredoc or (lang in ("sql", "ruby") and ttype in String.Symbol):
        return None
    if lang == "ruby" and ttype in String.Char:
        return None  # ?x, which fmat reads as code
    if lang == "css" and ttype in String.Other:
        return None  # url(a.png): only quoted text is a string
    if lang == "perl" and ttype in String.Regex and READLINE.match(value):
        return None  # <STDIN>, <$fh>: reading a line, no pattern; <=> compares
    # Outside quotes, the shell's escapes, `...` and ${...} are code.
    if lang == "bash" and (ttype in String.Escape or ttype in String.Backtick or
                           ttype in String.Interpol):
        return None
    if ttype in Comment or (lang == "rust" and ttype in String.Doc):  # Rust's /// and //!
        if ttype in Comment.Preproc and lang != "perl":
            return None  # <?php, #!
        return "c"
    if ttype in String:
        return "s"
    return None


def split_at(tokens, bounds):
    """The tokens, one that spans one of the offsets `bounds` cut there (pygments takes a
    here-document's opener and lines into one token)."""
    for at, ttype, value, states in tokens:
        end = at + len(value)
        cuts = [b for b in bounds if at < b < end]
        for cut in cuts:
            yield at, ttype, value[:cut - at], states
            value = value[cut - at:]
            at = cut
        yield at, ttype, value, states


def expected_text(lang, text):
    """The source with comments and strings replaced as fmat replaces them."""
    lexer = pygments.lexers.get_lexer_by_name(lang, stripnl=False, ensurenl=False)
    if lang in PYGMENTS_MENDS:
        PYGMENTS_MENDS[lang](lexer)
    out = []
    run_kind = None
    run_lines = False

    def close_run():
        if run_kind is not None:
            out.append("\n" if run_lines else (" " if run_kind == "c" else ""))

    here = []
    if lang in ("bash", "perl", "ruby"):
        pattern = SHELL_HERE_DOC if lang == "bash" else HERE_DOC
        # The opener, and the lines after its line: the rest of that line is code.
        for m in pattern.finditer(text):
            opener_end = m.end(2) + len(m.group(1))
            line_end = text.index("\n", opener_end)
            if lang == "perl" and re.fullmatch(r"[ \t]*;?[ \t\r]*", text[opener_end:line_end]):
                opener_end = line_end  # print <<END; : pygments takes the ; into the string
            here.append((m.start(), opener_end))
            here.append((line_end + 1, m.end()))
    bounds = sorted({b for r in here for b in r}) if lang == "perl" else []
    # pygments' Perl lexer reads a here-document's lines as code or strings of its own, and a
    # quote there runs on past them: it is given blanks in their place, their text taken back by
    # offset. (The shell's and Ruby's lexers follow here-documents themselves.)
    tokenized = text
    if here and lang == "perl":
        masked = list(text)
        for a, b in here[1::2]:
            for n in range(a, b):
                if masked[n] != "\n":
                    masked[n] = " "
        tokenized = "".join(masked)
    pieces = []
    data_from = len(text)
    if lang == "perl":
        # What follows __END__ or __DATA__ is data, which pygments reads on as code.
        data = re.search(r"^__(?:END|DATA)__[ \t\r]*$", text, re.M)
        if data:
            data_from = data.start()
    pattern_before = False
    for at, ttype, value, states in split_at(tokens_with_states(lexer, tokenized), bounds):
        value = text[at:at + len(value)]
        if at >= data_from:
            pieces.append(("c", text[at:] + "\n"))
            break
        kind = kind_of(lang, ttype, states, value)
        if (lang == "perl" and ttype in Token.Name and PERL_MODIFIERS.match(value) and
                pattern_before):
            kind = "s"
        if value:
            pattern_before = ttype in String.Regex or (ttype in String.Other and value[:2] == "qr")
        if kind is not None and any(a <= at < b for a, b in here):
            kind = None
        if lang == "ruby" and ttype in String.Symbol and value[:2] in (':"', ":'"):
            pieces.append((None, ":"))
            pieces.append(("s", value[1:]))
            continue
        # A line comment's line break is the line's, not the comment's.
        if kind == "c" and value.endswith("\n") and len(value) > 1:
            pieces.append((kind, value[:-1]))
            pieces.append((None, "\n"))
        else:
            pieces.append((kind, value))
    if lang == "perl":
        # POD takes the line break of its =cut line: it stands for that one.
        for n in range(len(pieces) - 1):
            kind, value = pieces[n]
            after_kind, after = pieces[n + 1]
            if kind == "c" and value.startswith("=") and after_kind is None and after[:1] == "\n":
                pieces[n] = (kind, value + "\n")
                pieces[n + 1] = (None, after[1:])
    for kind, value in pieces:
        if kind != run_kind:
            close_run()
            run_kind = kind
            run_lines = False
        if kind is None:
            out.append(value)
        else:
            run_lines = run_lines or "\n" in value
    close_run()
    return "".join(out)


# Languages in which a back quote opens a form: there it is a delimiter, not a word byte.
TICK_DELIMITS = {"javascript", "typescript", "go", "perl", "ruby"}


def char_class(ch, tick=False):
    b = ord(ch)
    if b == 0x0A:
        return 2
    if b <= 0x20:
        return 3
    if ch in "!\"#%&'()*+,-./:;<=>?@[\\]^{|}~" or (tick and ch == "`"):
        return 4
    return 5


def normalise(text, fold, tick=False):
    """fmat's white-space compression, line by line."""
    lines = []
    for source_line in text.split("\n"):
        out = []
        prev = 4  # as after a delimiter: no space at the start
        white = False
        for ch in source_line:
            k = char_class(ch, tick)
            if k == 3:
                white = True
                continue
            if white and prev == 5 and k == 5:
                out.append(" ")
            white = False
            out.append(ch.upper() if fold and "a" <= ch <= "z" else ch)
            prev = k
        lines.append("".join(out))
    if lines and lines[-1] == "" and text.endswith("\n"):
        lines.pop()
    return lines


def fmat_lines(fmat, lang, path):
    data = subprocess.run([fmat, "-_", "-l" + lang, path], capture_output=True, check=False).stdout
    lines = data.decode("latin-1").split("\r\n")
    # The report header and its empty line, and the empty piece after the last CR LF.
    return lines[2:-1] if len(lines) >= 3 else []


def candidate_files(roots, endings, limit):
    seen = set()
    found = []
    for root in roots:
        for folder, dirs, files in os.walk(root):
            dirs.sort()
            for name in sorted(files):
                if not name.endswith(endings):
                    continue
                path = os.path.join(folder, name)
                real = os.path.realpath(path)
                if real in seen or not os.path.isfile(real):
                    continue
                seen.add(real)
                found.append(path)
    # Spread over the packages rather than the first folder's files.
    step = max(1, len(found) // limit) if limit else 1
    return found[::step][:limit]


def readable(data):
    """Text fmat reads whole: no binary byte, no line near its length limit."""
    if any(b <= 8 for b in data):
        return False
    return all(len(line) < 3000 for line in data.split(b"\n"))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--fmat", default=os.path.join(REPO, "build", "dev", "console", "fmat"))
    parser.add_argument("--files", type=int, default=300)
    parser.add_argument("--show", type=int, default=0)
    parser.add_argument("--worst", type=int, default=0)
    parser.add_argument("languages", nargs="*")
    args = parser.parse_args()
    if not os.access(args.fmat, os.X_OK):
        sys.stderr.write("no fmat at %s (give --fmat)\n" % args.fmat)
        return 2
    print("%-11s %6s %9s %8s %8s" % ("language", "files", "lines", "differ", "share"))
    worst = 0.0
    for name, lexer_name, roots, endings in LANGUAGES:
        if args.languages and name not in args.languages:
            continue
        files = lines_total = differ_total = 0
        shown = 0
        per_file = []
        for path in candidate_files(roots, endings, args.files):
            try:
                with open(path, "rb") as f:
                    data = f.read()
            except OSError:
                continue
            if not data or not readable(data):
                continue
            text = data.decode("latin-1")
            expected = normalise(expected_text(lexer_name, text), fold=name == "sql",
                                 tick=name in TICK_DELIMITS)
            got = fmat_lines(args.fmat, name, path)
            matcher = difflib.SequenceMatcher(None, expected, got, autojunk=False)
            differ = 0
            for op, i1, i2, j1, j2 in matcher.get_opcodes():
                if op == "equal":
                    continue
                differ += max(i2 - i1, j2 - j1)
                if shown < args.show:
                    shown += 1
                    print("  %s: pygments %r\n  %s  fmat     %r" % (
                        path, expected[i1:i2][:3], " " * len(path), got[j1:j2][:3]))
            if args.worst:
                per_file.append((differ, path))
            files += 1
            lines_total += len(expected)
            differ_total += differ
        if files == 0:
            print("%-11s %6d %9s %8s %8s" % (name, 0, "-", "-", "no files"))
            continue
        for differ, path in sorted(per_file, reverse=True)[:args.worst]:
            print("  %6d  %s" % (differ, path))
        share = 100.0 * differ_total / max(1, lines_total)
        worst = max(worst, share)
        print("%-11s %6d %9d %8d %7.3f%%" % (name, files, lines_total, differ_total, share))
    return 0


if __name__ == "__main__":
    sys.exit(main())
