// Draws the eight wallpapers of the page as pixel art: 480 × 240, one 19-colour palette each,
// written as 8-bit indexed, non-interlaced PNG. Everything comes from fixed seeds, so a run always
// redraws the same pictures. Usage: node web/scenes/generate.mjs [output folder]
import { writeFileSync, mkdirSync } from 'node:fs';
import { deflateSync } from 'node:zlib';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

export const W = 480;
export const H = 240;
export const COLOURS = 19;

// ---------- deterministic noise ----------

function rng(seed) {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

function valueNoise(seed, cells) {
  const r = rng(seed);
  const v = Array.from({ length: cells + 2 }, () => r());
  return (x) => {
    const i = Math.floor(x);
    const f = x - i;
    const s = f * f * (3 - 2 * f);
    const a = v[((i % (cells + 1)) + cells + 1) % (cells + 1)];
    const b = v[(((i + 1) % (cells + 1)) + cells + 1) % (cells + 1)];
    return a + (b - a) * s;
  };
}

// Fractal ridge: height in [0, 1] for x in [0, W).
function ridge(seed, { scale = 90, octaves = 4, sharp = 0 } = {}) {
  const layers = Array.from({ length: octaves }, (_, o) => valueNoise(seed * 31 + o * 7, 64));
  return (x) => {
    let sum = 0;
    let amp = 1;
    let norm = 0;
    for (let o = 0; o < octaves; o++) {
      let n = layers[o]((x / scale) * 2 ** o);
      if (sharp) n = 1 - Math.abs(n * 2 - 1) * sharp - (1 - sharp) * (1 - n);
      sum += n * amp;
      norm += amp;
      amp *= 0.5;
    }
    return sum / norm;
  };
}

const BAYER = [
  [0, 8, 2, 10],
  [12, 4, 14, 6],
  [3, 11, 1, 9],
  [15, 7, 13, 5],
].map((row) => row.map((v) => (v + 0.5) / 16));

const dither = (x, y) => BAYER[y & 3][x & 3];

// ---------- the picture ----------

class Picture {
  constructor(palette) {
    if (palette.length !== COLOURS) throw new Error(`palette needs ${COLOURS} colours, has ${palette.length}`);
    this.palette = palette;
    this.px = new Uint8Array(W * H);
  }

  set(x, y, c) {
    x = Math.round(x);
    y = Math.round(y);
    if (x >= 0 && x < W && y >= 0 && y < H) this.px[y * W + x] = c;
  }

  get(x, y) {
    x = Math.max(0, Math.min(W - 1, Math.round(x)));
    y = Math.max(0, Math.min(H - 1, Math.round(y)));
    return this.px[y * W + x];
  }

  // Vertical gradient through a list of colour indices between rows y0 and y1, Bayer-dithered.
  gradient(stops, y0 = 0, y1 = H, curve = 1) {
    for (let y = y0; y < y1; y++) {
      const t = Math.pow((y - y0) / Math.max(1, y1 - y0 - 1), curve) * (stops.length - 1);
      const i = Math.min(stops.length - 2, Math.floor(t));
      const f = t - i;
      for (let x = 0; x < W; x++) this.px[y * W + x] = f > dither(x, y) ? stops[i + 1] : stops[i];
    }
  }

  // Concentric dithered glow: colours from the centre outwards, radii in pixels.
  glow(cx, cy, rings, squash = 1, only = null) {
    const outer = rings[rings.length - 1][1];
    for (let y = Math.floor(cy - outer); y <= cy + outer; y++) {
      for (let x = Math.floor(cx - outer / squash); x <= cx + outer / squash; x++) {
        if (x < 0 || x >= W || y < 0 || y >= H) continue;
        if (only && !only.includes(this.px[y * W + x])) continue;
        const d = Math.hypot((x - cx) * squash, y - cy);
        for (let k = 0; k < rings.length; k++) {
          const [c, r] = rings[k];
          const prev = k ? rings[k - 1][1] : 0;
          if (d > r) continue;
          // Blend each ring into the next one outwards; the last one into what is there.
          const f = k === 0 ? Math.max(0, (d / r - 0.85) / 0.15) : (d - prev) / Math.max(1, r - prev);
          const outer = k + 1 < rings.length ? rings[k + 1][0] : null;
          if (f <= dither(x, y)) this.px[y * W + x] = c;
          else if (outer !== null) this.px[y * W + x] = outer;
          break;
        }
      }
    }
  }

  disc(cx, cy, r, c, clipY = H) {
    for (let y = Math.floor(cy - r); y <= cy + r; y++)
      for (let x = Math.floor(cx - r); x <= cx + r; x++) if (y < clipY && Math.hypot(x - cx, y - cy) <= r) this.set(x, y, c);
  }

  // A mountain or hill range: fills below the ridge line, with a lit rim on one side.
  range(fn, { base, top, fill, rim = null, light = 1, rimWidth = 1, shade = null }) {
    const heights = [];
    for (let x = 0; x < W; x++) heights.push(base - fn(x) * (base - top));
    for (let x = 0; x < W; x++) {
      const h = Math.round(heights[x]);
      for (let y = Math.max(0, h); y < H; y++) this.px[y * W + x] = fill;
      const slope = (heights[Math.min(W - 1, x + 1)] - heights[Math.max(0, x - 1)]) * light;
      if (rim !== null && slope > 0.15) {
        for (let k = 0; k < rimWidth + Math.round(slope * 1.5); k++) this.set(x, h + k, rim);
      }
      if (shade !== null && slope < -0.35) {
        const depth = Math.min(14, Math.round(-slope * 5));
        for (let k = 2; k < depth; k++) if (dither(x, h + k) > k / depth) this.set(x, h + k, shade);
      }
    }
    return heights;
  }

  cloud(cx, cy, w, h, body, underside, seed) {
    const r = rng(seed);
    const puffs = Array.from({ length: 7 }, (_, i) => ({
      x: cx + (i / 6 - 0.5) * w * 0.8 + (r() - 0.5) * w * 0.1,
      y: cy - Math.sin((i / 6) * Math.PI) * h * 0.45 + (r() - 0.5) * h * 0.2,
      rx: w * (0.14 + r() * 0.1),
      ry: h * (0.35 + r() * 0.25),
    }));
    for (let y = Math.floor(cy - h); y <= cy + h * 0.6; y++) {
      for (let x = Math.floor(cx - w / 2 - 10); x <= cx + w / 2 + 10; x++) {
        let inside = 0;
        for (const p of puffs) inside = Math.max(inside, 1 - Math.hypot((x - p.x) / p.rx, (y - p.y) / p.ry));
        if (y > cy + h * 0.28) inside = Math.min(inside, (cy + h * 0.6 - y) / (h * 0.32));
        if (inside <= 0) continue;
        if (inside < 0.12 && dither(x, y) > inside / 0.12) continue;
        this.set(x, y, y > cy + h * 0.05 ? underside : body);
      }
    }
  }

  // Soft horizontal streaks of cloud or mist.
  streak(cx, cy, w, c, thickness = 2) {
    for (let x = Math.floor(cx - w / 2); x < cx + w / 2; x++) {
      const t = 1 - Math.abs((x - cx) / (w / 2));
      for (let k = 0; k < thickness; k++) if (dither(x, cy + k) < t * 1.4) this.set(x, cy + k, c);
    }
  }

  stars(seed, count, yMax, colours, only) {
    const r = rng(seed);
    for (let i = 0; i < count; i++) {
      const x = Math.floor(r() * W);
      const y = Math.floor(Math.pow(r(), 1.4) * yMax);
      if (only && !only.includes(this.get(x, y))) continue;
      const c = colours[Math.floor(r() * colours.length)];
      this.set(x, y, c);
      if (r() > 0.93) {
        this.set(x - 1, y, colours[0]);
        this.set(x + 1, y, colours[0]);
        this.set(x, y - 1, colours[0]);
        this.set(x, y + 1, colours[0]);
      }
    }
  }

  pine(x, baseY, height, c, rimC = null) {
    const w = height * 0.36;
    for (let y = 0; y < height; y++) {
      const t = y / height;
      const tier = (t * 4) % 1;
      const half = Math.max(0.5, w * t * (0.55 + tier * 0.45));
      for (let dx = -half; dx <= half; dx++) this.set(x + dx, baseY - height + y, c);
      if (rimC !== null && half > 1) this.set(x - half, baseY - height + y, rimC);
    }
    this.set(x, baseY, c);
    this.set(x, baseY + 1, c);
  }

  // Round-crowned tree of blobs.
  tree(x, baseY, size, c, lit, seed) {
    const r = rng(seed);
    for (let y = 0; y < size * 0.5; y++) this.set(x, baseY - y, c);
    for (let i = 0; i < 6; i++) {
      const bx = x + (r() - 0.5) * size * 0.7;
      const by = baseY - size * 0.55 - r() * size * 0.35;
      const br = size * (0.2 + r() * 0.14);
      for (let yy = -br; yy <= br; yy++)
        for (let xx = -br; xx <= br; xx++) {
          const d = Math.hypot(xx, yy) / br;
          if (d > 1) continue;
          const edge = lit !== null && xx + yy < -br * 0.55 && dither(bx + xx, by + yy) > 0.4;
          this.set(bx + xx, by + yy, edge ? lit : c);
        }
    }
  }

  // Water: each row mirrors the picture above the shoreline, mapped through `tone` (colour to
  // colour), with wavy offsets and glints.
  water(shore, tone, { seed = 1, waves = 1.6, glint = null, glintX = null, glintW = 0, base = null } = {}) {
    const r = rng(seed);
    const rows = H - shore;
    for (let y = shore; y < H; y++) {
      const depth = (y - shore) / rows;
      const src = shore - (y - shore) * 1.0 - 1;
      for (let x = 0; x < W; x++) {
        const off = Math.round(Math.sin(y * 0.9 + x * 0.045) * waves * (0.4 + depth));
        let c = src >= 0 ? this.get(x + off, src) : base;
        c = tone[c] === undefined ? c : tone[c];
        if (base !== null && depth > 0.55 && dither(x, y) < (depth - 0.55) * 1.6) c = base;
        this.px[y * W + x] = c;
      }
    }
    if (glint !== null) {
      for (let y = shore + 1; y < H; y += 2) {
        const depth = (y - shore) / rows;
        const spread = glintW * (0.5 + depth * 1.4);
        for (let n = 0; n < 3; n++) {
          const len = 2 + Math.floor(r() * (6 + depth * 10));
          const x0 = Math.round(glintX + (r() - 0.5) * spread * 2);
          if (r() < 0.75) for (let k = 0; k < len; k++) this.set(x0 + k, y, glint);
        }
      }
    }
  }

  ripples(shore, c, seed, count = 60) {
    const r = rng(seed);
    for (let i = 0; i < count; i++) {
      const y = shore + 2 + Math.floor(Math.pow(r(), 0.8) * (H - shore - 2));
      const len = 3 + Math.floor(r() * (4 + ((y - shore) / (H - shore)) * 14));
      const x = Math.floor(r() * W);
      for (let k = 0; k < len; k++) this.set(x + k, y, c);
    }
  }

  png() {
    const raw = Buffer.alloc((W + 1) * H);
    for (let y = 0; y < H; y++) {
      raw[y * (W + 1)] = 0;
      raw.set(this.px.subarray(y * W, (y + 1) * W), y * (W + 1) + 1);
    }
    const ihdr = Buffer.alloc(13);
    ihdr.writeUInt32BE(W, 0);
    ihdr.writeUInt32BE(H, 4);
    ihdr[8] = 8; // bit depth
    ihdr[9] = 3; // indexed colour
    ihdr[10] = 0;
    ihdr[11] = 0;
    ihdr[12] = 0; // not interlaced
    const plte = Buffer.alloc(COLOURS * 3);
    this.palette.forEach((hex, i) => {
      const v = parseInt(hex.slice(1), 16);
      plte[i * 3] = v >> 16;
      plte[i * 3 + 1] = (v >> 8) & 255;
      plte[i * 3 + 2] = v & 255;
    });
    return Buffer.concat([
      Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]),
      chunk('IHDR', ihdr),
      chunk('PLTE', plte),
      chunk('IDAT', deflateSync(raw, { level: 9, memLevel: 9, strategy: 0 })),
      chunk('IEND', Buffer.alloc(0)),
    ]);
  }
}

const CRC = (() => {
  const t = new Uint32Array(256);
  for (let n = 0; n < 256; n++) {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    t[n] = c >>> 0;
  }
  return t;
})();

export function crc32(buf) {
  let c = 0xffffffff;
  for (const b of buf) c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

function chunk(type, data) {
  const len = Buffer.alloc(4);
  len.writeUInt32BE(data.length);
  const body = Buffer.concat([Buffer.from(type, 'ascii'), data]);
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(body));
  return Buffer.concat([len, body, crc]);
}

// Palette helper: names to indices, in the order given.
function paletteOf(entries) {
  const names = Object.keys(entries);
  const ix = Object.fromEntries(names.map((n, i) => [n, i]));
  return { colours: names.map((n) => entries[n]), ix };
}

// ---------- the scenes ----------

function summit() {
  const { colours, ix: c } = paletteOf({
    sky0: '#2f4d6e',
    sky1: '#4f6f8c',
    sky2: '#8c8f97',
    sky3: '#d8a772',
    sky4: '#f4c98a',
    sun: '#fff1c9',
    haze: '#b98a73',
    far: '#7d6c78',
    farLit: '#c99a82',
    mid: '#4b4558',
    midLit: '#a86a52',
    snow: '#fbe6cf',
    near: '#2a2a36',
    nearLit: '#7a4634',
    pine: '#16181f',
    leaf: '#c8512c',
    rock: '#3b3443',
    cloud: '#f6d5a8',
    cloudShade: '#c79a86',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3, c.sky4], 0, 170, 1.15);
  p.glow(
    392,
    128,
    [
      [c.sun, 11],
      [c.sky4, 40],
      [c.sky3, 78],
    ],
    1,
    [c.sky2, c.sky3, c.sky4, c.sky1],
  );
  p.cloud(120, 52, 130, 16, c.cloud, c.cloudShade, 11);
  p.cloud(300, 34, 90, 10, c.cloud, c.cloudShade, 12);
  p.streak(420, 96, 110, c.cloudShade, 2);
  p.streak(200, 112, 150, c.haze, 2);
  // far range with a lit western face
  p.streak(250, 150, 260, c.haze, 3);
  p.range(ridge(3, { scale: 70, sharp: 0.6 }), { base: 168, top: 104, fill: c.far, rim: c.farLit, light: -1, rimWidth: 1 });
  // the summit itself
  const peak = (x) => {
    const d = Math.abs(x - 238) / 150;
    return Math.max(0, 1 - d * 1.15) ** 1.35 + ridge(5, { scale: 40, sharp: 0.7 })(x) * 0.18;
  };
  const hs = p.range(peak, { base: 190, top: 40, fill: c.mid, rim: c.midLit, light: -1, rimWidth: 2, shade: c.rock });
  for (let x = 150; x < 330; x++) {
    const h = Math.round(hs[x]);
    const snowLine = 96 + ridge(9, { scale: 12 })(x) * 18;
    for (let y = h; y < snowLine; y++) if (dither(x, y) > (y - h) / (snowLine - h + 6) - 0.2) p.set(x, y, c.snow);
  }
  const nh = p.range(ridge(8, { scale: 55, sharp: 0.3 }), { base: 236, top: 168, fill: c.near, rim: c.nearLit, light: -1, rimWidth: 1 });
  const r = rng(77);
  for (let x = 2; x < W; x += 5 + Math.floor(r() * 9)) {
    if (x > 150 && x < 330 && r() < 0.6) continue;
    p.pine(x, Math.round(nh[x]) + 6, 14 + Math.floor(r() * 22), c.pine, r() > 0.5 ? c.nearLit : null);
  }
  p.gradient([c.pine, c.pine], 228, H);
  for (let i = 0; i < 40; i++) p.set(Math.floor(r() * W), 150 + Math.floor(r() * 80), c.leaf);
  return p;
}

function morning() {
  const { colours, ix: c } = paletteOf({
    sky0: '#3a2f5e',
    sky1: '#6d4f85',
    sky2: '#b0729a',
    sky3: '#e79a9e',
    sky4: '#f8c4a4',
    sky5: '#ffe6bf',
    sun: '#fff8e6',
    cloud: '#ffd3cf',
    cloudShade: '#c48aa8',
    far: '#9a7ea6',
    farLit: '#d8a8b6',
    mid: '#6a5584',
    mid2: '#4b3d66',
    near: '#2f2744',
    blossom: '#ffb2bd',
    blossomDark: '#d77c9a',
    water: '#8f7aa6',
    water2: '#5d4d7c',
    glint: '#fff1dd',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3, c.sky4, c.sky5], 0, 150, 1.1);
  p.glow(
    330,
    148,
    [
      [c.sun, 14],
      [c.sky5, 38],
      [c.sky4, 72],
    ],
    1,
    [c.sky3, c.sky4, c.sky5, c.sky2],
  );
  p.cloud(90, 40, 120, 14, c.cloud, c.cloudShade, 21);
  p.cloud(400, 62, 100, 12, c.cloud, c.cloudShade, 22);
  p.streak(240, 84, 200, c.cloud, 2);
  p.streak(330, 118, 160, c.sky5, 1);
  p.range(ridge(31, { scale: 80, sharp: 0.5 }), { base: 150, top: 96, fill: c.far, rim: c.farLit, light: 1, rimWidth: 1 });
  p.streak(200, 140, 300, c.farLit, 2);
  p.range(ridge(32, { scale: 60, sharp: 0.3 }), { base: 156, top: 120, fill: c.mid, rim: c.far, light: 1 });
  const shore = 160;
  p.gradient([c.mid2, c.mid2], 152, shore);
  p.water(
    shore,
    {
      [c.sky0]: c.water2,
      [c.sky1]: c.water2,
      [c.sky2]: c.water,
      [c.sky3]: c.water,
      [c.sky4]: c.cloudShade,
      [c.sky5]: c.sky4,
      [c.sun]: c.glint,
      [c.cloud]: c.water,
      [c.cloudShade]: c.water,
      [c.far]: c.water2,
      [c.farLit]: c.water,
      [c.mid]: c.mid2,
    },
    { seed: 5, glint: c.glint, glintX: 330, glintW: 16, base: c.water2 },
  );
  p.ripples(shore, c.cloudShade, 6, 70);
  // blossom tree and bank in the left foreground
  const bank = ridge(35, { scale: 50 });
  for (let x = 0; x < 190; x++) {
    const top = Math.round(196 + bank(x) * 16 + (x / 190) ** 2 * 40);
    for (let y = top; y < H; y++) p.set(x, y, c.near);
  }
  const r = rng(36);
  for (let i = 0; i < 3; i++) {
    const tx = 40 + i * 52 + r() * 10;
    for (let y = 0; y < 40; y++) p.set(tx + Math.sin(y * 0.15) * 2, 206 - y, c.near);
    for (let b = 0; b < 26; b++) {
      const bx = tx + (r() - 0.5) * 60;
      const by = 160 - r() * 30 + Math.abs(bx - tx) * 0.3;
      const br = 4 + r() * 6;
      for (let yy = -br; yy <= br; yy++)
        for (let xx = -br; xx <= br; xx++)
          if (Math.hypot(xx, yy) <= br && dither(bx + xx, by + yy) < 0.9) p.set(bx + xx, by + yy, xx + yy < -2 ? c.blossom : c.blossomDark);
    }
  }
  for (let i = 0; i < 50; i++) p.set(Math.floor(r() * 260), 180 + Math.floor(r() * 60), c.blossom);
  return p;
}

function noon() {
  const { colours, ix: c } = paletteOf({
    sky0: '#1f66b8',
    sky1: '#3385d1',
    sky2: '#5aa6e3',
    sky3: '#8ccbef',
    sky4: '#c4ebf7',
    sun: '#fffdeb',
    cloud: '#ffffff',
    cloudShade: '#cfe3f2',
    cloudDeep: '#9dbfdc',
    far: '#6b9ac4',
    farLit: '#a9cfe6',
    hill: '#3f9a6a',
    hillLit: '#79c57a',
    hill2: '#2b7a58',
    near: '#1c5a46',
    sea: '#1aa3b0',
    sea2: '#0e7a8f',
    foam: '#e9fffb',
    flower: '#ffe27a',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3, c.sky4], 0, 140, 1.25);
  p.glow(
    398,
    26,
    [
      [c.sun, 9],
      [c.sky4, 20],
      [c.sky3, 36],
    ],
    1,
    [c.sky0, c.sky1, c.sky2, c.sky3],
  );
  p.cloud(110, 58, 150, 26, c.cloud, c.cloudShade, 41);
  p.cloud(290, 86, 120, 18, c.cloud, c.cloudShade, 42);
  p.cloud(440, 70, 90, 14, c.cloud, c.cloudDeep, 43);
  p.streak(250, 30, 120, c.sky3, 1);
  p.range(ridge(44, { scale: 60, sharp: 0.7 }), { base: 140, top: 100, fill: c.far, rim: c.farLit, light: -1, rimWidth: 1 });
  const shore = 146;
  p.gradient([c.sea2, c.sea], 140, H);
  p.water(
    140,
    {
      [c.sky0]: c.sea2,
      [c.sky1]: c.sea2,
      [c.sky2]: c.sea,
      [c.sky3]: c.sea,
      [c.sky4]: c.sea,
      [c.far]: c.sea2,
      [c.farLit]: c.sea,
      [c.cloud]: c.farLit,
      [c.cloudShade]: c.sea,
      [c.cloudDeep]: c.sea,
      [c.sun]: c.foam,
    },
    { seed: 8, waves: 1, base: c.sea2 },
  );
  p.ripples(shore, c.foam, 45, 90);
  // green headlands framing the bay
  const left = ridge(46, { scale: 70 });
  const right = ridge(47, { scale: 60 });
  for (let x = 0; x < W; x++) {
    const l = x < 220 ? 150 + (x / 220) ** 1.6 * 90 - left(x) * 34 : H;
    const rr = x > 300 ? 240 - ((x - 300) / 180) ** 1.2 * 92 - right(x) * 20 : H;
    const top = Math.round(Math.min(l, rr));
    for (let y = Math.max(0, top); y < H; y++) {
      const d = y - top;
      p.set(x, y, d < 2 ? c.hillLit : d < 10 + (x % 7) ? (dither(x, y) > d / 12 ? c.hillLit : c.hill) : d < 26 ? c.hill : c.hill2);
    }
    if (top < H - 1 && x % 3 === 0 && dither(x, top) > 0.6) p.set(x, top + 14, c.flower);
  }
  const r = rng(48);
  for (let i = 0; i < 7; i++) {
    const x = 20 + i * 28 + r() * 10;
    p.tree(x, 180 + (x / 220) ** 1.6 * 60 - left(x) * 30, 26 + r() * 12, c.near, c.hill, 100 + i);
  }
  for (let i = 0; i < 5; i++) {
    const x = 380 + i * 22 + r() * 8;
    p.tree(x, 240 - ((x - 300) / 180) ** 1.2 * 92 - right(x) * 20 + 8, 22 + r() * 10, c.near, c.hill, 200 + i);
  }
  // a curve of surf along the left shore
  for (let x = 120; x < 240; x++) {
    const y = Math.round(150 + (x / 220) ** 1.6 * 90 - left(x) * 34);
    if (y > shore && y < H) {
      p.set(x, y - 1, c.foam);
      if (dither(x, y) > 0.5) p.set(x + 2, y - 3, c.foam);
    }
  }
  return p;
}

function evening() {
  const { colours, ix: c } = paletteOf({
    sky0: '#24163f',
    sky1: '#4a2157',
    sky2: '#83315f',
    sky3: '#c44d58',
    sky4: '#ec7f4c',
    sky5: '#ffb661',
    sun: '#fff0b3',
    cloud: '#ff9a6a',
    cloudShade: '#8c3a5e',
    far: '#6b2f5a',
    far2: '#4d2450',
    mid: '#351a40',
    near: '#1e0f29',
    rim: '#ff8a52',
    sea: '#a4465c',
    sea2: '#5a2650',
    glint: '#ffd27f',
    star: '#ffe3c2',
    lamp: '#ffe9a8',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3, c.sky4, c.sky5], 0, 160, 0.95);
  p.stars(51, 40, 50, [c.star], [c.sky0, c.sky1]);
  p.glow(
    300,
    150,
    [
      [c.sun, 20],
      [c.sky5, 46],
      [c.sky4, 86],
    ],
    1,
    [c.sky3, c.sky4, c.sky5, c.sky2],
  );
  p.streak(180, 100, 240, c.cloud, 2);
  p.streak(360, 116, 180, c.cloud, 2);
  p.streak(120, 70, 140, c.cloudShade, 3);
  p.streak(400, 60, 120, c.cloudShade, 2);
  p.streak(300, 136, 120, c.sun, 1);
  p.range(ridge(52, { scale: 90, sharp: 0.5 }), { base: 162, top: 118, fill: c.far, rim: c.rim, light: 1, rimWidth: 1 });
  p.range(ridge(53, { scale: 55, sharp: 0.4 }), { base: 166, top: 140, fill: c.far2 });
  const shore = 166;
  p.water(
    shore,
    {
      [c.sky0]: c.sea2,
      [c.sky1]: c.sea2,
      [c.sky2]: c.sea2,
      [c.sky3]: c.sea,
      [c.sky4]: c.sea,
      [c.sky5]: c.sky4,
      [c.sun]: c.glint,
      [c.cloud]: c.sea,
      [c.cloudShade]: c.sea2,
      [c.far]: c.sea2,
      [c.far2]: c.sea2,
      [c.rim]: c.sea,
      [c.star]: c.sea2,
    },
    { seed: 54, glint: c.glint, glintX: 300, glintW: 22, base: c.sea2 },
  );
  // the lookout: a cliff on the left with a railing and a small shelter
  const cliff = ridge(55, { scale: 30 });
  for (let x = 0; x < 200; x++) {
    const top = Math.round(122 + (x / 200) ** 2.4 * 120 + cliff(x) * 10);
    for (let y = top; y < H; y++) p.set(x, y, y - top < 2 && x > 60 ? c.mid : c.near);
  }
  for (let x = 18; x < 118; x++) {
    const top = Math.round(122 + (x / 200) ** 2.4 * 120 + cliff(x) * 10);
    p.set(x, top - 9, c.near);
    if (x % 9 === 0) for (let k = 1; k < 9; k++) p.set(x, top - k, c.near);
  }
  // shelter roof and posts
  for (let k = 0; k < 34; k++) for (let t = 0; t < 3; t++) p.set(40 + k, 96 + t - Math.abs(k - 17) * 0.35, c.near);
  for (let y = 98; y < 124; y++) {
    p.set(44, y, c.near);
    p.set(70, y, c.near);
  }
  // a figure at the railing
  for (let y = 0; y < 12; y++) p.set(96, 121 - y, c.near);
  p.disc(96, 107, 2, c.near);
  const r = rng(56);
  for (let x = 150; x < 200; x += 7) p.pine(x + r() * 3, Math.round(122 + (x / 200) ** 2.4 * 120) + 4, 16 + r() * 14, c.near);
  for (let x = 420; x < W; x += 6) p.pine(x, 170 + r() * 3, 10 + r() * 18, c.mid);
  return p;
}

function night() {
  const { colours, ix: c } = paletteOf({
    sky0: '#050a1f',
    sky1: '#0a1638',
    sky2: '#14275a',
    sky3: '#23407a',
    glow: '#4a6aa6',
    moon: '#f2f5ff',
    moonShade: '#c5d0ee',
    star: '#ffffff',
    star2: '#9fb6e8',
    far: '#1b2c5c',
    farLit: '#5b76b2',
    mid: '#111d42',
    midLit: '#3d5893',
    near: '#070d24',
    water: '#0d1a44',
    water2: '#071031',
    glint: '#dfe8ff',
    aurora: '#3d8f9c',
    lamp: '#ffd98a',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3], 0, 160, 0.9);
  p.stars(61, 260, 150, [c.star, c.star2, c.star2], [c.sky0, c.sky1, c.sky2]);
  // a faint ribbon of aurora
  const rib = valueNoise(62, 20);
  for (let x = 0; x < W; x++) {
    const y0 = 40 + rib(x / 40) * 30;
    for (let k = 0; k < 10; k++) if (dither(x, y0 + k) < 0.35 - k * 0.03) p.set(x, y0 + k, c.aurora);
  }
  p.glow(
    352,
    54,
    [
      [c.moon, 17],
      [c.glow, 30],
      [c.sky3, 62],
    ],
    1,
    [c.sky0, c.sky1, c.sky2, c.sky3, c.star, c.star2, c.aurora],
  );
  p.disc(352, 54, 17, c.moon);
  for (const [x, y, r] of [
    [345, 49, 4],
    [358, 60, 3],
    [354, 45, 2],
    [343, 62, 2],
  ])
    p.disc(x, y, r, c.moonShade);
  p.range(ridge(63, { scale: 80, sharp: 0.7 }), { base: 160, top: 92, fill: c.far, rim: c.farLit, light: 1, rimWidth: 1 });
  p.range(ridge(64, { scale: 45, sharp: 0.5 }), { base: 166, top: 128, fill: c.mid, rim: c.midLit, light: 1 });
  const shore = 166;
  p.water(
    shore,
    {
      [c.sky0]: c.water2,
      [c.sky1]: c.water2,
      [c.sky2]: c.water,
      [c.sky3]: c.water,
      [c.glow]: c.far,
      [c.moon]: c.glint,
      [c.moonShade]: c.glint,
      [c.star]: c.water,
      [c.star2]: c.water,
      [c.far]: c.water2,
      [c.farLit]: c.far,
      [c.mid]: c.water2,
      [c.midLit]: c.water,
      [c.aurora]: c.water,
    },
    { seed: 65, glint: c.glint, glintX: 352, glintW: 12, base: c.water2 },
  );
  p.ripples(shore, c.far, 66, 50);
  const r = rng(67);
  // Both banks slope into the water, so no edge of the shore runs straight down.
  const left = (x) => 196 + Math.pow(Math.max(0, x) / 190, 2.2) * 48;
  const right = (x) => 194 + Math.pow(Math.max(0, 480 - x) / 110, 2) * 48;
  for (let x = 0; x < 176; x += 4 + Math.floor(r() * 6))
    p.pine(x, left(x) + 1, Math.max(8, 30 + r() * 34 - x * 0.14), c.near, r() > 0.6 ? c.mid : null);
  for (let x = 392; x < W; x += 4 + Math.floor(r() * 6)) p.pine(x, right(x) + 1, Math.max(8, 16 + r() * 30 - (480 - x) * 0.1), c.near);
  for (let x = 0; x < W; x++) {
    const top = Math.min(Math.round(left(x)), Math.round(right(x)));
    for (let y = top; y < H; y++) p.set(x, y, c.near);
  }
  // a small cabin with lit windows on the left bank
  const cabin = 112;
  const floor = Math.round(left(cabin + 9));
  for (let y = floor - 11; y <= floor; y++) for (let x = 0; x < 18; x++) p.set(cabin + x, y, c.near);
  for (let k = 0; k < 11; k++) for (let x = -k - 1; x <= k + 1; x++) p.set(cabin + 9 + x, floor - 21 + k, c.near);
  for (const [dx, dy, col] of [
    [5, -7, c.lamp],
    [6, -7, c.lamp],
    [5, -6, c.lamp],
    [6, -6, c.lamp],
    [11, -7, c.lamp],
    [12, -7, c.lamp],
  ])
    p.set(cabin + dx, floor + dy, col);
  return p;
}

function world0() {
  const { colours, ix: c } = paletteOf({
    space0: '#07061a',
    space1: '#141037',
    space2: '#241a52',
    space3: '#3a2a6e',
    star: '#ffffff',
    star2: '#9dd6ff',
    planet0: '#2b4f8f',
    planet1: '#3f7fc2',
    planet2: '#7ec0e8',
    planetShade: '#1b2c5e',
    ring: '#e9d7b0',
    ringShade: '#9a8a9a',
    dune0: '#1d3a5a',
    dune1: '#2f5f7c',
    duneLit: '#67a5b8',
    near: '#0e1a2e',
    moon: '#f3c9a0',
    crystal: '#9df2ff',
    nebula: '#6a3a8a',
  });
  const p = new Picture(colours);
  p.gradient([c.space0, c.space1, c.space2, c.space3], 0, 170, 1);
  // a drift of nebula
  const neb = valueNoise(71, 30);
  for (let y = 0; y < 150; y++)
    for (let x = 0; x < W; x++) {
      const v = neb(x / 30 + y / 50) * neb(y / 18 + 3) * 1.9 - Math.abs(y - 60 - x * 0.12) / 60;
      if (v > 0.2 && dither(x, y) < v - 0.2) p.set(x, y, c.nebula);
    }
  p.stars(72, 320, 170, [c.star, c.star2, c.star2], [c.space0, c.space1, c.space2, c.space3, c.nebula]);
  // the planet with its bands, shadowed on the lower right
  const cx = 150,
    cy = 84,
    R = 56;
  const band = valueNoise(73, 16);
  const ringBack = (x, y) => {
    const dx = (x - cx) / (R * 2.05),
      dy = (y - cy - (x - cx) * 0.18) / (R * 0.42);
    const d = Math.hypot(dx, dy);
    return d > 0.72 && d < 1 ? (d > 0.86 ? c.ring : c.ringShade) : null;
  };
  for (let y = cy - R * 0.5; y < cy + R * 0.5; y++)
    for (let x = cx - R * 2.2; x < cx + R * 2.2; x++) {
      const rc = ringBack(x, y);
      if (rc !== null && y < cy + (x - cx) * 0.18) p.set(x, y, rc);
    }
  for (let y = cy - R; y <= cy + R; y++)
    for (let x = cx - R; x <= cx + R; x++) {
      const d = Math.hypot(x - cx, y - cy);
      if (d > R) continue;
      const lat = band((y - cy) / 7 + 4) + ((y - cy) / R) * 0.2;
      let col = lat > 0.62 ? c.planet2 : lat > 0.38 ? c.planet1 : c.planet0;
      const lightD = Math.hypot(x - cx + R * 0.45, y - cy + R * 0.45) / (R * 1.7);
      if (lightD > 0.75 && dither(x, y) < (lightD - 0.75) * 3.2) col = c.planetShade;
      if (d > R - 1.5) col = lightD < 0.6 ? c.planet2 : c.planetShade;
      p.set(x, y, col);
    }
  for (let y = cy - R * 0.5; y < cy + R * 0.6; y++)
    for (let x = cx - R * 2.2; x < cx + R * 2.2; x++) {
      const rc = ringBack(x, y);
      if (rc !== null && y >= cy + (x - cx) * 0.18) p.set(x, y, rc);
    }
  p.disc(392, 40, 7, c.moon);
  p.disc(395, 38, 5, c.space2);
  p.range(ridge(74, { scale: 110, octaves: 3 }), { base: 196, top: 150, fill: c.dune0, rim: c.duneLit, light: -1, rimWidth: 1 });
  p.range(ridge(75, { scale: 70, octaves: 3 }), {
    base: 222,
    top: 176,
    fill: c.dune1,
    rim: c.duneLit,
    light: -1,
    rimWidth: 2,
    shade: c.dune0,
  });
  const nh = p.range(ridge(76, { scale: 60, sharp: 0.4 }), { base: 250, top: 205, fill: c.near });
  const r = rng(77);
  for (let i = 0; i < 9; i++) {
    const x = Math.floor(r() * W),
      h = 6 + r() * 16,
      base = Math.round(nh[x]) + 3;
    for (let y = 0; y < h; y++)
      for (let k = -2 + (y / h) * 2; k <= 2 - (y / h) * 2; k++) p.set(x + k, base - y, k < 0 ? c.crystal : c.planet2);
  }
  return p;
}

function world1() {
  const { colours, ix: c } = paletteOf({
    sky0: '#150a2e',
    sky1: '#2e1352',
    sky2: '#5a1d6e',
    sky3: '#9a2f73',
    sky4: '#e0566e',
    sun: '#ffc49a',
    far: '#3b1f5e',
    mid: '#24123f',
    near: '#120a24',
    neonPink: '#ff4fa3',
    neonCyan: '#4ff3ff',
    neonGold: '#ffd166',
    window: '#ff9985',
    windowDim: '#7b3a78',
    street: '#0b0618',
    reflect: '#44215e',
    haze: '#c14a8a',
    star: '#ffd9ee',
    rail: '#7a5cff',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3, c.sky4], 0, 150, 1.05);
  p.stars(81, 90, 70, [c.star], [c.sky0, c.sky1]);
  // a huge setting sun striped like an old arcade poster
  p.glow(
    250,
    112,
    [
      [c.sun, 46],
      [c.sky4, 58],
    ],
    1,
    [c.sky2, c.sky3, c.sky4, c.sky1],
  );
  p.disc(250, 112, 46, c.sun, 150);
  for (let y = 92; y < 160; y += 6)
    for (let x = 200; x < 300; x++) for (let k = 0; k < 1 + (y - 92) / 18; k++) if (p.get(x, y + k) === c.sun) p.set(x, y + k, c.sky4);
  p.streak(140, 70, 160, c.haze, 2);
  p.streak(380, 86, 140, c.haze, 2);
  const r = rng(82);
  const skyline = (color, lit, y0, minH, maxH, minW, maxW, windowOdds) => {
    for (let x = -4; x < W; ) {
      const w = minW + Math.floor(r() * (maxW - minW));
      const h = minH + Math.floor(r() * (maxH - minH));
      const top = y0 - h;
      for (let y = top; y < y0 + 60; y++) for (let k = 0; k < w; k++) p.set(x + k, y, color);
      if (r() > 0.6) for (let y = top - 8; y < top; y++) p.set(x + Math.floor(w / 2), y, color);
      if (lit !== null)
        for (let y = top + 3; y < y0 + 30; y += 4)
          for (let k = 2; k < w - 2; k += 3) {
            const v = r();
            if (v < windowOdds) p.set(x + k, y, v < windowOdds * 0.3 ? c.neonCyan : lit);
            else if (v < windowOdds * 1.6) p.set(x + k, y, c.windowDim);
          }
      if (lit !== null && r() > 0.72) {
        const sy = top + 6 + Math.floor(r() * 12);
        const col = r() > 0.5 ? c.neonPink : c.neonCyan;
        for (let y = sy; y < sy + 10; y++) p.set(x + 1, y, col);
      }
      x += w + Math.floor(r() * 3);
    }
  };
  skyline(c.far, null, 150, 20, 60, 10, 24, 0);
  skyline(c.mid, c.windowDim, 170, 30, 90, 12, 26, 0.12);
  skyline(c.near, c.window, 196, 20, 70, 16, 34, 0.22);
  // an elevated rail line crossing the city
  for (let x = 0; x < W; x++) {
    p.set(x, 176, c.near);
    p.set(x, 177, c.rail);
    if (x % 40 < 3) for (let y = 178; y < 200; y++) p.set(x, y, c.near);
  }
  // a wet street reflecting the neon
  const shore = 204;
  p.gradient([c.street, c.street], 196, H);
  p.water(
    shore,
    {
      [c.sky0]: c.street,
      [c.sky1]: c.street,
      [c.far]: c.street,
      [c.mid]: c.street,
      [c.near]: c.street,
      [c.window]: c.neonPink,
      [c.neonCyan]: c.neonCyan,
      [c.windowDim]: c.reflect,
      [c.rail]: c.reflect,
      [c.sun]: c.sky3,
    },
    { seed: 83, waves: 2.4, base: c.street },
  );
  for (let x = 0; x < W; x += 2) if (dither(x, 200) > 0.5) p.set(x, 200, c.neonGold);
  return p;
}

function world2() {
  const { colours, ix: c } = paletteOf({
    sky0: '#3c7f86',
    sky1: '#6fb0a4',
    sky2: '#b6dcae',
    sky3: '#eef3b8',
    sun: '#ffffd6',
    cloud: '#f4fbe6',
    far: '#5d9a8e',
    farLit: '#a8d3b0',
    mid: '#2f7265',
    midLit: '#6fae84',
    forest: '#1d5a4a',
    forest2: '#124236',
    lake: '#23a58a',
    lake2: '#157a6a',
    lakeDeep: '#0d5650',
    glint: '#ffffac',
    rock: '#8a9c7e',
    fall: '#e6fbf0',
    near: '#0b2d26',
  });
  const p = new Picture(colours);
  p.gradient([c.sky0, c.sky1, c.sky2, c.sky3], 0, 130, 1.1);
  p.glow(
    110,
    70,
    [
      [c.sun, 12],
      [c.sky3, 30],
      [c.sky2, 56],
    ],
    1,
    [c.sky0, c.sky1, c.sky2, c.sky3],
  );
  p.cloud(300, 40, 140, 16, c.cloud, c.sky2, 91);
  p.cloud(440, 70, 80, 10, c.cloud, c.sky2, 92);
  p.range(ridge(93, { scale: 70, sharp: 0.8 }), { base: 128, top: 58, fill: c.far, rim: c.farLit, light: -1, rimWidth: 2, shade: c.mid });
  // a thin waterfall down the far cliffs
  for (let y = 86; y < 138; y++)
    if (dither(300, y) < 0.9) {
      p.set(300, y, c.fall);
      if (y % 3) p.set(301, y, c.farLit);
    }
  const mh = p.range(ridge(94, { scale: 50, sharp: 0.3 }), { base: 146, top: 106, fill: c.mid, rim: c.midLit, light: -1 });
  const r = rng(95);
  for (let x = 0; x < W; x += 3 + Math.floor(r() * 4))
    p.pine(x, Math.round(mh[x]) + 10, 10 + r() * 14, c.forest, r() > 0.5 ? c.midLit : null);
  p.gradient([c.forest, c.forest], 138, 146);
  const shore = 146;
  p.water(
    shore,
    {
      [c.sky0]: c.lake2,
      [c.sky1]: c.lake,
      [c.sky2]: c.lake,
      [c.sky3]: c.lake,
      [c.sun]: c.glint,
      [c.cloud]: c.lake,
      [c.far]: c.lake2,
      [c.farLit]: c.lake,
      [c.mid]: c.lake2,
      [c.midLit]: c.lake2,
      [c.forest]: c.lakeDeep,
      [c.fall]: c.lake,
    },
    { seed: 96, glint: c.glint, glintX: 110, glintW: 12, base: c.lakeDeep },
  );
  p.ripples(shore, c.farLit, 97, 60);
  // rocks and firs on the near shore
  for (let x = 0; x < W; x++) {
    const top = Math.round(232 - ridge(98, { scale: 40 })(x) * 18 - (x > 360 ? (x - 360) * 0.5 : 0) - (x < 80 ? (80 - x) * 0.6 : 0));
    for (let y = top; y < H; y++) p.set(x, y, y - top < 2 ? c.rock : c.near);
  }
  for (let x = 0; x < 70; x += 8) p.pine(x, 200 + x * 0.4, 40 + r() * 20, c.forest2, c.forest);
  for (let x = 400; x < W; x += 7) p.pine(x, 214 - (x - 400) * 0.4, 34 + r() * 24, c.forest2, c.forest);
  for (let i = 0; i < 20; i++) p.set(180 + Math.floor(r() * 140), 100 + Math.floor(r() * 40), c.glint);
  return p;
}

export const scenes = { morning, noon, evening, night, summit, world0, world1, world2 };

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const out = process.argv[2] || dirname(fileURLToPath(import.meta.url));
  mkdirSync(out, { recursive: true });
  for (const [name, draw] of Object.entries(scenes)) {
    const png = draw().png();
    writeFileSync(join(out, `${name}.png`), png);
    process.stdout.write(`${name}.png ${png.length} bytes\n`);
  }
}
