// Launcher releases as the maker publishes them, signed with a key made for the test run: the
// driver trusts its public half through --update-key, never the shipped program's key.
import { createHash, generateKeyPairSync, sign } from 'node:crypto';

export const PACKAGE_HOST = 'https://builds.brackenholt.example';

export function signingKey() {
  const { publicKey, privateKey } = generateKeyPairSync('ed25519');
  const raw = Buffer.from(publicKey.export({ format: 'jwk' }).x, 'base64url');
  return {
    // 44 characters of standard base64.
    public: raw.toString('base64'),
    // The release with its signature over the eight signed values, in their order.
    signed(channel, release) {
      const message = JSON.stringify([
        1,
        channel,
        release.version,
        release.url,
        release.sha256.toLowerCase(),
        release.size,
        release.min_version ?? '',
        release.notes ?? '',
      ]);
      return { ...release, signature: sign(null, Buffer.from(message, 'utf8'), privateKey).toString('base64') };
    },
  };
}

export const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// Bytes that do not compress, so a package's size is what travels.
export function noise(size, seed = 7) {
  const out = Buffer.alloc(size);
  let x = seed >>> 0 || 1;
  for (let i = 0; i + 4 <= size; i += 4) {
    x ^= x << 13;
    x ^= x >>> 17;
    x ^= x << 5;
    out.writeUInt32LE(x >>> 0, i);
  }
  return out;
}

// Publishes `zip` on the test store as the signed release `version` of `channel`.
export async function publish(
  store,
  key,
  { version, zip, notes = '', channel = 'stable', path = `/packages/quarnell-${version}.zip` },
) {
  const name = `launcher-${version}`;
  const added = await store.control({ cmd: 'add_build', name, base64: zip.toString('base64') });
  if (!added.ok) throw new Error(added.error);
  const release = key.signed(channel, {
    version,
    url: PACKAGE_HOST + path,
    sha256: added.sha256,
    size: added.size,
    notes,
    min_version: '',
  });
  const set = await store.control({
    cmd: 'set_update',
    manifest: { channels: { [channel]: release } },
    packages: { [path]: name },
  });
  if (!set.ok) throw new Error(set.error);
  return { release, path, size: added.size };
}
