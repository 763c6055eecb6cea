"""The operator tree of --format=json: each statement of CASES (a statement,
a tab, its tree written compactly) must give that tree, and every node must
lie inside its parent, and the root inside its statement.

    tree_test.py RELSQL CASES
"""
import json
import subprocess
import sys


def compact(node):
    """op:alias{condition}[fields](children); a relation is name:alias."""
    alias = ':' + node['alias'] if 'alias' in node else ''
    if node['op'] == 'relation':
        return node['name'] + alias
    text = node['op'] + alias
    if 'condition' in node:
        text += '{' + node['condition'] + '}'
    if node['fields']:
        text += '[' + ','.join(node['fields']) + ']'
    return text + '(' + ','.join(compact(child) for child in node['children']) + ')'


def place(node):
    return (node['line'], node['column']), (node['end_line'], node['end_column'])


def nested(node, outer):
    """Whether node and all below it lie inside the place outer."""
    start, end = place(node)
    return outer[0] <= start <= end <= outer[1] and all(nested(c, (start, end)) for c in node['children'])


def main():
    relsql, cases_file = sys.argv[1], sys.argv[2]
    cases = [line.rstrip('\n').split('\t') for line in open(cases_file, encoding='utf-8')
             if line.strip() and not line.startswith('#')]
    statements = ''.join(statement + '\n' for statement, _ in cases)
    out = subprocess.run([relsql, '--format=json'], input=statements.encode(), capture_output=True, check=True)
    values = [json.loads(line) for line in out.stdout.decode().splitlines()]
    failed = 0
    if len(values) != len(cases):
        print(f'FAIL {len(values)} objects for {len(cases)} statements')
        return 1
    for (statement, expected), value in zip(cases, values):
        tree = value['tree']
        got = compact(tree) if tree else 'null'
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
