// A small ZIP writer for test builds: deflated entries, one central directory, no extras.
import { crc32, deflateRawSync } from 'node:zlib';

// A local header and its central record share their fields from "version needed" on, `at` bytes in.
function header(size, signature, at, crc, packedSize, rawSize, nameLength) {
  const b = Buffer.alloc(size);
  b.writeUInt32LE(signature, 0);
  b.writeUInt16LE(20, at);
  b.writeUInt16LE(0x0800, at + 2);
  b.writeUInt16LE(8, at + 4);
  b.writeUInt32LE(crc, at + 10);
  b.writeUInt32LE(packedSize, at + 14);
  b.writeUInt32LE(rawSize, at + 18);
  b.writeUInt16LE(nameLength, at + 22);
  return b;
}

export function zipOf(entries) {
  const locals = [];
  const centrals = [];
  let offset = 0;
  for (const { name, data } of entries) {
    const raw = Buffer.isBuffer(data) ? data : Buffer.from(data);
    const packed = deflateRawSync(raw, { level: 1 });
    const nameBytes = Buffer.from(name, 'utf8');
    const crc = crc32(raw);
    const local = header(30, 0x04034b50, 4, crc, packed.length, raw.length, nameBytes.length);
    const central = header(46, 0x02014b50, 6, crc, packed.length, raw.length, nameBytes.length);
    central.writeUInt16LE(20, 4); // version made by
    central.writeUInt32LE(offset, 42);
    locals.push(local, nameBytes, packed);
    centrals.push(central, nameBytes);
    offset += local.length + nameBytes.length + packed.length;
  }
  const dir = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(entries.length, 8);
  end.writeUInt16LE(entries.length, 10);
  end.writeUInt32LE(dir.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, dir, end]);
}

// A game build: the executable named by quarnell.json, and filler that does not compress.
export function gameBuild(exe, fillerBytes, seed = 1) {
  const filler = Buffer.alloc(fillerBytes);
  let x = seed >>> 0 || 1;
  for (let i = 0; i < fillerBytes; i += 4) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    filler.writeUInt32LE(x >>> 0, i);
  }
  return zipOf([
    { name: 'quarnell.json', data: JSON.stringify({ executable: exe }) },
    { name: exe, data: Buffer.concat([Buffer.from('MZ'), Buffer.alloc(1022, 3)]) },
    { name: 'data/world.pak', data: filler },
  ]);
}
