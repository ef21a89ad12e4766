#!/usr/bin/env python3
"""Lists the C++ functions whose body is longer than a limit: long_functions.py LIMIT FILE...

A function's body is counted from the line after its opening brace to the line before its closing
one; lambdas and blocks inside it count towards it. Comments, strings and raw strings are read past,
and a quote between two digits is a digit separator. It reads text, not C++: a row is a place to
look, and a macro that opens a body unbalanced can mislead it."""
import re
import sys

CONTROL = re.compile(r'\b(if|for|while|switch|catch)\s*\([^;{}]*\)\s*$')
AFTER_PARAMETERS = re.compile(r'\)\s*(const|override|noexcept|final|mutable|->\s*[\w:<>,\s*&]+|\s)*$')


def blanked(source):
    """The source with comments and literals turned into spaces, lines kept."""
    out, i, n = [], 0, len(source)
    while i < n:
        if source.startswith('//', i):
            j = source.find('\n', i)
            j = n if j < 0 else j
        elif source.startswith('/*', i):
            j = source.find('*/', i + 2)
            j = n if j < 0 else j + 2
        elif (raw := re.match(r'R"([^(]*)\(', source[i:i + 20])):
            end = ')' + raw.group(1) + '"'
            j = source.find(end, i)
            j = n if j < 0 else j + len(end)
        elif source[i] == "'" and 0 < i < n - 1 and source[i - 1].isalnum() and source[i + 1].isalnum() \
                and source[i - 1] not in 'uUL':
            j = i + 1  # 200'000
            out.append("'")
            i = j
            continue
        elif source[i] in '"\'':
            j = i + 1
            while j < n and source[j] != source[i]:
                j += 2 if source[j] == '\\' else 1
            j += 1
        else:
            out.append(source[i])
            i += 1
            continue
        out.append(re.sub(r'[^\n]', ' ', source[i:j]))
        i = j
    return ''.join(out)


def name_before(text):
    depth = 0
    for k in range(len(text) - 1, -1, -1):
        if text[k] == ')':
            depth += 1
        elif text[k] == '(':
            if depth == 0:
                found = re.search(r'([\w:~<>=!+\-*/\[\]]+)\s*$', text[:k])
                return found.group(1) if found else '?'
            depth -= 1
    return '?'


def long_functions(path, limit):
    text = blanked(open(path, encoding='utf-8', errors='replace').read())
    opened, line = [], 1  # (is a function's body, its line, its name)
    for i, c in enumerate(text):
        if c == '\n':
            line += 1
        elif c == '{':
            before = text[max(0, i - 400):i]
            head = AFTER_PARAMETERS.search(before)
            body = head and not CONTROL.search(before) and not any(f for f, _, _ in opened)
            opened.append((bool(body), line, name_before(before[:head.start()]) if body else ''))
        elif c == '}' and opened:
            body, start, name = opened.pop()
            if body and line - start - 1 > limit:
                yield f'{path}:{start}: {name} {line - start - 1} lines'


if __name__ == '__main__':
    for file in sys.argv[2:]:
        for row in long_functions(file, int(sys.argv[1])):
            print(row)
