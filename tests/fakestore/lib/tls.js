// The test store's certificates: a certificate authority of its own and one server certificate
// for the store host, its www. host and its builds. host, made with the openssl CLI once per state
// folder. Several stores may start on the same folder at once: the set is made in a private folder
// and moved into place in one rename, so every store reads one consistent set.
import { execFileSync } from 'node:child_process';
import { randomBytes } from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';

export function storeHosts(host) {
  return [host, `www.${host}`, `builds.${host}`];
}

function openssl(args, cwd) {
  execFileSync('openssl', args, { cwd, stdio: ['ignore', 'ignore', 'pipe'] });
}

function makeSet(folder, host) {
  const ext = [
    'basicConstraints=critical,CA:FALSE',
    'keyUsage=critical,digitalSignature,keyEncipherment',
    'extendedKeyUsage=serverAuth',
    'subjectKeyIdentifier=hash',
    'authorityKeyIdentifier=keyid',
    `subjectAltName=${storeHosts(host)
      .map((h) => `DNS:${h}`)
      .join(',')},IP:127.0.0.1`,
  ];
  fs.writeFileSync(path.join(folder, 'server.ext'), ext.join('\n') + '\n');
  const ec = ['-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:prime256v1', '-nodes'];
  openssl(
    [
      'req',
      '-x509',
      ...ec,
      '-keyout',
      'ca-key.pem',
      '-out',
      'ca.pem',
      '-days',
      '3650',
      '-subj',
      '/CN=Brackenholt Test Authority',
      '-addext',
      'basicConstraints=critical,CA:TRUE',
      '-addext',
      'keyUsage=critical,keyCertSign,cRLSign',
      '-addext',
      'subjectKeyIdentifier=hash',
    ],
    folder,
  );
  openssl(['req', ...ec, '-keyout', 'server-key.pem', '-out', 'server.csr', '-subj', `/CN=${host}`], folder);
  openssl(
    [
      'x509',
      '-req',
      '-in',
      'server.csr',
      '-CA',
      'ca.pem',
      '-CAkey',
      'ca-key.pem',
      '-set_serial',
      '0x' + randomBytes(8).toString('hex'),
      '-days',
      '825',
      '-extfile',
      'server.ext',
      '-out',
      'server.pem',
    ],
    folder,
  );
}

// Returns { ca, cert, key, caFile }: PEM texts, and the CA's path as the tests should pass it.
export function ensureCertificates(stateDir, host) {
  fs.mkdirSync(stateDir, { recursive: true });
  const bundle = path.join(stateDir, `tls-${host}`);
  if (!fs.existsSync(path.join(bundle, 'server.pem'))) {
    const scratch = fs.mkdtempSync(path.join(stateDir, '.tls-'));
    try {
      makeSet(scratch, host);
      try {
        fs.renameSync(scratch, bundle);
      } catch (err) {
        // Another store made the set first; use that one.
        if (err.code !== 'EEXIST' && err.code !== 'ENOTEMPTY') throw err;
      }
    } finally {
      fs.rmSync(scratch, { recursive: true, force: true });
    }
  }
  const ca = fs.readFileSync(path.join(bundle, 'ca.pem'), 'utf8');
  const caFile = path.join(stateDir, 'ca.pem');
  // Every store writes the same bytes, by rename, so a reader never sees a half-written file.
  if (!fs.existsSync(caFile) || fs.readFileSync(caFile, 'utf8') !== ca) {
    const tmp = `${caFile}.${process.pid}.${randomBytes(4).toString('hex')}`;
    fs.writeFileSync(tmp, ca);
    fs.renameSync(tmp, caFile);
  }
  return {
    ca,
    cert: fs.readFileSync(path.join(bundle, 'server.pem'), 'utf8'),
    key: fs.readFileSync(path.join(bundle, 'server-key.pem'), 'utf8'),
    caFile,
  };
}
