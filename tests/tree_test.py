"""The operator tree of --format=json: each statement of CASES (a statement,
a tab, its tree written compactly) must give that tree, and every node must
lie inside its parent, and the root inside its statement. OPTIONS go to
relsql; with --notation=textbook, a node shows its name, items and keys in
place of its fields (a statement of CASES may then go on over lines).

    tree_test.py RELSQL CASES [OPTION]...
"""
import json
import subprocess
import sys


def compact(node, textbook=False):
    """op:alias{condition}[fields](children); a relation is name:alias. In
    the textbook notation op:alias=name{condition}[items](children), a
    grouping's keys before a "|" among its items."""
    alias = ':' + node['alias'] if 'alias' in node else ''
    if node['op'] == 'relation':
        return node['name'] + alias
    text = node['op'] + alias
    if textbook and 'name' in node:
        text += '=' + node['name']
    if 'condition' in node:
        text += '{' + node['condition'] + '}'
    if textbook and 'items' in node:
        items = node['items']
        if 'keys' in node:
            items = [','.join(items[:node['keys']]) + '|' + ','.join(items[node['keys']:])]
        text += '[' + ','.join(items) + ']'
    elif node['fields']:
        text += '[' + ','.join(node['fields']) + ']'
    return text + '(' + ','.join(compact(child, textbook) for child in node['children']) + ')'


def place(node):
    return (node['line'], node['column']), (node['end_line'], node['end_column'])


def nested(node, outer):
    """Whether node and all below it lie inside the place outer."""
    start, end = place(node)
    return outer[0] <= start <= end <= outer[1] and all(nested(c, (start, end)) for c in node['children'])


def main():
    relsql, cases_file, options = sys.argv[1], sys.argv[2], sys.argv[3:]
    textbook = '--notation=textbook' in options
    cases, lines = [], []
    for line in open(cases_file, encoding='utf-8'):
        if not line.strip() or line.startswith('#'):
            continue
        if '\t' not in line:  # a statement that goes on in the next line
            lines.append(line.rstrip('\n'))
            continue
        statement, expected = line.rstrip('\n').split('\t')
        cases.append(('\n'.join(lines + [statement]), expected))
        lines = []
    statements = ''.join(statement + '\n' for statement, _ in cases)
    out = subprocess.run([relsql, '--format=json'] + options, input=statements.encode(), capture_output=True,
                         check=True)
    values = [json.loads(line) for line in out.stdout.decode().splitlines()]
    failed = 0
    if len(values) != len(cases):
        print(f'FAIL {len(values)} objects for {len(cases)} statements')
        return 1
    for (statement, expected), value in zip(cases, values):
        tree = value['tree']
        got = compact(tree, textbook) if tree else 'null'
        statement_place = ((value['line'], value['column']), (value['end_line'], value['end_column']))
        if got != expected:
            print(f'FAIL {statement}\n  expected {expected}\n  got      {got}')
            failed += 1
        elif not nested(tree, statement_place):
            print(f'FAIL {statement}: a node outside its parent or its statement: {json.dumps(tree)}')
            failed += 1
    print(f'{len(cases) - failed} passed, {failed} failed')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
