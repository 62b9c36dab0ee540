// The committed wallpapers: their PNG form, and that the generator still draws exactly them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { scenes, crc32, W, H } from '../../../web/scenes/generate.mjs';

const dir = fileURLToPath(new URL('../../../web/scenes/', import.meta.url));
const names = ['morning', 'noon', 'evening', 'night', 'summit', 'world0', 'world1', 'world2'];

function chunks(buf) {
  assert.deepEqual([...buf.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], 'signature');
  const out = [];
  for (let at = 8; at < buf.length; ) {
    const len = buf.readUInt32BE(at);
    const type = buf.toString('ascii', at + 4, at + 8);
    const data = buf.subarray(at + 8, at + 8 + len);
    assert.equal(buf.readUInt32BE(at + 8 + len), crc32(buf.subarray(at + 4, at + 8 + len)), `${type} CRC`);
    out.push({ type, data });
    at += 12 + len;
  }
  return out;
}

function pixels(cs) {
  const raw = inflateSync(Buffer.concat(cs.filter((c) => c.type === 'IDAT').map((c) => c.data)));
  assert.equal(raw.length, (W + 1) * H);
  const px = new Uint8Array(W * H);
  for (let y = 0; y < H; y++) {
    assert.equal(raw[y * (W + 1)], 0, 'rows are unfiltered');
    px.set(raw.subarray(y * (W + 1) + 1, (y + 1) * (W + 1)), y * W);
  }
  return px;
}

test('every wallpaper is a 480 × 240 indexed PNG of 19 colours, not interlaced', () => {
  assert.deepEqual(Object.keys(scenes).sort(), [...names].sort());
  for (const name of names) {
    const cs = chunks(readFileSync(`${dir}${name}.png`));
    assert.deepEqual(
      cs.map((c) => c.type),
      ['IHDR', 'PLTE', 'IDAT', 'IEND'],
      name,
    );
    const h = cs[0].data;
    assert.equal(h.readUInt32BE(0), 480, `${name} width`);
    assert.equal(h.readUInt32BE(4), 240, `${name} height`);
    assert.deepEqual([h[8], h[9], h[10], h[11], h[12]], [8, 3, 0, 0, 0], `${name} depth, colour type, interlace`);
    assert.equal(cs[1].data.length, 19 * 3, `${name} palette`);
    const used = new Set(pixels(cs));
    assert.ok(Math.max(...used) < 19, `${name} uses only its palette`);
    assert.ok(used.size >= 15, `${name} draws with most of its palette (${used.size})`);
  }
});

test('the generator redraws the committed pictures exactly', () => {
  for (const name of names) {
    const committed = chunks(readFileSync(`${dir}${name}.png`));
    const drawn = chunks(scenes[name]().png());
    assert.deepEqual(drawn[1].data, committed[1].data, `${name} palette`);
    assert.ok(Buffer.from(pixels(drawn)).equals(Buffer.from(pixels(committed))), `${name} pixels`);
  }
});
