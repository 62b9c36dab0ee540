// The style sheet is one file that every module appends to; a rule left open swallows every rule
// after it without an error anywhere, so its blocks are checked here.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

const GROUPS = /^@(media|supports|keyframes|layer|container)\b/;

// Each problem as "line N: what", or none.
function blockProblems(css) {
  const problems = [];
  const stack = [];
  let prelude = '';
  let line = 1;
  for (let i = 0; i < css.length; i++) {
    const ch = css[i];
    if (ch === '\n') line++;
    if (ch === '/' && css[i + 1] === '*') {
      const end = css.indexOf('*/', i + 2);
      const stop = end < 0 ? css.length : end + 2;
      line += (css.slice(i, stop).match(/\n/g) || []).length;
      i = stop - 1;
      continue;
    }
    if (ch === '"' || ch === "'") {
      const end = css.indexOf(ch, i + 1);
      i = end < 0 ? css.length : end;
      continue;
    }
    if (ch === '{') {
      const head = prelude.trim();
      const inKeyframes = stack.includes('keyframes');
      if (stack.at(-1) === 'rule') problems.push(`line ${line}: "${head}" opens inside a rule that was not closed`);
      stack.push(/^@keyframes\b/.test(head) ? 'keyframes' : GROUPS.test(head) || inKeyframes ? 'group' : 'rule');
      prelude = '';
    } else if (ch === '}') {
      if (!stack.length) problems.push(`line ${line}: a "}" closes nothing`);
      stack.pop();
      prelude = '';
    } else if (ch === ';') {
      prelude = '';
    } else {
      prelude += ch;
    }
  }
  if (stack.length) problems.push(`end: ${stack.length} block(s) never closed`);
  return problems;
}

test('block check: the faults it finds', () => {
  const cases = [
    ['a { b: c; }\n@media (x) { d { e: f; } }', []],
    ['@keyframes k { from { a: b; } to { a: c; } }', []],
    ['a { content: "{"; }', []],
    ['/* { */ a { b: c; }', []],
    [
      'a { b: c;\n\nd { e: f; }',
      ['line 3: "d" opens inside a rule that was not closed', 'end: 1 block(s) never closed'],
    ],
    ['a { b: c; } }', ['line 1: a "}" closes nothing']],
  ];
  for (const [css, want] of cases) assert.deepEqual(blockProblems(css), want, css);
});

test('the page style sheet closes every rule before the next one opens', () => {
  const css = readFileSync(new URL('../../../web/style.css', import.meta.url), 'utf8');
  assert.deepEqual(blockProblems(css), []);
});
