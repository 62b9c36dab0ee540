// scripts/setup on this machine with apt, sudo and npm replaced by stand-ins that only record
// their call: a set-up machine runs none of them and prints nothing; a machine that lacks a
// package asks apt for exactly that one.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const SETUP = join(ROOT, 'scripts/setup');

function standIn(bin, name, body = 'exit 0', record = true) {
  const path = join(bin, name);
  const log = record ? `echo "${name} $*" >> "$QN_CALLS"\n` : '';
  writeFileSync(path, `#!/bin/sh\n${log}${body}\n`);
  chmodSync(path, 0o755);
}

// dpkg-query as on a machine where every asked package is installed but `absent`.
const dpkgWithout = (absent) =>
  `for p in "$@"; do case "$p" in -*|*'$'*) ;; ${absent}) ;; *) echo "$p install ok installed" ;; esac; done`;

const cases = [
  { name: 'a set-up machine calls nothing', dpkg: null, calls: [] },
  {
    name: 'a missing package is the only one apt installs',
    dpkg: dpkgWithout('qt6-webchannel-dev'),
    calls: ['apt-get update -qq', 'apt-get install -y -qq --no-install-recommends qt6-webchannel-dev'],
    stderr: 'scripts/setup: installing qt6-webchannel-dev\n',
  },
];

for (const c of cases) {
  test(c.name, (t) => {
    const bin = mkdtempSync(join(tmpdir(), 'qn-setup-'));
    t.after(() => rmSync(bin, { recursive: true, force: true }));
    const calls = join(bin, 'calls');
    for (const name of ['apt-get', 'apt', 'sudo', 'npm']) standIn(bin, name);
    if (c.dpkg) standIn(bin, 'dpkg-query', c.dpkg, false);
    const run = spawnSync(SETUP, [], {
      encoding: 'utf8',
      env: { ...process.env, PATH: `${bin}:${process.env.PATH}`, QN_CALLS: calls },
    });
    assert.equal(run.status, 0, run.stderr);
    assert.equal(run.stdout, '');
    assert.equal(run.stderr, c.stderr || '');
    const made = existsSync(calls) ? readFileSync(calls, 'utf8').split('\n').filter(Boolean) : [];
    assert.deepEqual(made, c.calls);
  });
}
