// A recording `wine` stand-in to put first on PATH: each start writes its folder and arguments
// to a record of its own, then the "game" runs until released or `holdSeconds` have passed.
import { chmodSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

export function wineStandIn(root, { holdSeconds = 30 } = {}) {
  const bin = join(root, 'bin');
  const records = join(root, 'records');
  const release = join(root, 'release');
  mkdirSync(bin, { recursive: true });
  mkdirSync(records, { recursive: true });
  writeFileSync(
    join(bin, 'wine'),
    '#!/bin/sh\n' +
      `rec="${records}/$$"\n` +
      '{ echo "cwd=$(pwd)"; echo "args=$*"; } > "$rec.tmp" && mv "$rec.tmp" "$rec"\n' +
      'i=0\n' +
      `while [ ! -e "${release}" ] && [ $i -lt ${holdSeconds * 20} ]; do sleep 0.05; i=$((i+1)); done\n`,
  );
  chmodSync(join(bin, 'wine'), 0o755);
  return {
    bin,
    release: () => writeFileSync(release, ''),
    records: () =>
      readdirSync(records)
        .filter((n) => !n.endsWith('.tmp'))
        .map((n) => readFileSync(join(records, n), 'utf8')),
  };
}
