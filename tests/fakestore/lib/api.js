// The store's side of the launcher API: accounts with their sign-in codes and e-mail challenge,
// sessions, the library in pages, download and launch tickets, achievements, support and
// community, and the public catalogue and status. Every answer is { status, json }; the server
// turns it into bytes. The data is what the test set with the "set" command.
import { randomBytes } from 'node:crypto';

import { CommunityService } from './community.js';
import { supportService } from './support.js';
import { createVoice } from './voice.js';

export const PRETTY_PREFIX = '/wp-json/skeln-store/v1/launcher/';
export const QUERY_PREFIX = '/skeln-store/v1/launcher/';

const GAME_KEYS = ['id', 'order', 'title', 'cover', 'gallery', 'summary', 'released', 'version', 'sha256'];
// Keys of a game in the test's data that only the store itself sees.
const PRIVATE_KEYS = new Set([
  'build',
  'achievements',
  'ticket',
  'renew_ticket',
  'launch',
  'published',
  'sha256',
  'streamed',
  'url_host',
  'available',
]);
const MAX_OTP_ATTEMPTS = 5;

const hex = (bytes) => randomBytes(bytes).toString('hex');

function error(status, code, message) {
  return { status, json: { code, message, data: { status } } };
}
const noRoute = () => error(404, 'rest_no_route', 'No route was found matching the URL and request method.');
const noSession = () => error(401, 'skeln_session', 'The launcher session is missing or has ended.');

export const DEFAULT_SETTINGS = {
  library_page_size: 40,
  catalog_page_size: 12,
  pretty_routes: true,
  url_ttl_ms: 0,
  status: { version: 1, core: '0.12.0' },
  support: {},
  community: {},
};

function defaultSupportAnswer(op, account) {
  if (op === 'list') {
    return {
      items: [],
      stats: { active: 0, unread: 0, escalated: 0, stale: 0, fixed: 0, total: 0, awaiting: 0, due: 0 },
      more: false,
      staff: Boolean(account.staff),
      lead: false,
      viewer: 0,
      team: [],
      templates: [],
      announcement: '',
      states: ['Open', 'In progress', 'Waiting for player', 'Escalated', 'Fixed', 'Closed'],
      categories: ['Appeal', 'Player report', 'Platform'],
      platforms: ['Quarnell Windows'],
      priorities: ['Normal', 'Urgent'],
      done: ['Fixed', 'Closed'],
      paused: 0,
    };
  }
  return { id: 0 };
}

export class StoreData {
  constructor(host) {
    this.host = host;
    this.builds = new Map(); // name -> Content
    this.reset();
  }

  reset() {
    this.games = [];
    this.accounts = [];
    this.settings = structuredClone(DEFAULT_SETTINGS);
    this.sessions = new Map(); // token -> account
    this.urls = new Map(); // blob token -> { build, issued, expired }
  }

  set({ games, accounts, settings }) {
    if (games !== undefined) {
      if (!Array.isArray(games)) throw new Error('"games" is an array');
      for (const g of games)
        if (!g || typeof g !== 'object' || g.id === undefined) throw new Error('every game needs an "id"');
      this.games = structuredClone(games);
    }
    if (accounts !== undefined) {
      if (!Array.isArray(accounts)) throw new Error('"accounts" is an array');
      this.sessions.clear();
      this.accounts = accounts.map((a) => {
        const codes = [...(a.codes ?? []), ...(a.code !== undefined ? [a.code] : [])].map((c) =>
          String(c).toLowerCase(),
        );
        return { ...structuredClone(a), codes, trusted: new Set(a.trusted ?? []), attempts: 0 };
      });
      for (const a of this.accounts) if (a.token) this.sessions.set(a.token, a);
    }
    if (settings !== undefined) this.settings = { ...this.settings, ...structuredClone(settings) };
  }

  game(id) {
    return this.games.find((g) => g.id === id);
  }

  sha256Of(game) {
    if (typeof game.sha256 === 'string') return game.sha256;
    return this.builds.get(game.build)?.sha256 ?? '';
  }

  // The library as the account owns it: the catalogue's game with the order, and any field the test
  // gave the entry itself (which may make the entry deliberately wrong).
  libraryOf(account) {
    return (account.library ?? []).map((entry, index) => {
      const own = typeof entry === 'object' && entry !== null ? entry : { id: entry };
      const game = this.game(own.id) ?? {};
      const out = {};
      for (const key of GAME_KEYS) if (game[key] !== undefined) out[key] = game[key];
      out.order = game.order ?? 1000 + index;
      if (game.id !== undefined) out.sha256 = this.sha256Of(game);
      for (const key of ['cover', 'summary', 'released']) out[key] ??= '';
      out.gallery ??= [];
      return { ...out, ...own };
    });
  }

  owned(account, body) {
    if (!body || typeof body !== 'object') return null;
    return this.libraryOf(account).find((g) => g.id === body.id && g.order === body.order) ?? null;
  }

  issueUrl(buildName, hostLabel) {
    const token = hex(16);
    this.urls.set(token, { build: buildName, issued: Date.now(), expired: false });
    let host = this.host;
    if (hostLabel === 'www' || hostLabel === 'builds') host = `${hostLabel}.${this.host}`;
    else if (typeof hostLabel === 'string' && hostLabel !== 'store') host = hostLabel;
    return `https://${host}/?quarn_blob=${token}`;
  }

  expireUrls() {
    let count = 0;
    for (const url of this.urls.values())
      if (!url.expired) {
        url.expired = true;
        count++;
      }
    return count;
  }

  // The build behind a blob token, or an answer refusing it.
  blob(token) {
    const url = this.urls.get(token);
    if (!url) return { refused: error(403, 'skeln_blob_invalid', 'This download link is not valid.') };
    const ttl = this.settings.url_ttl_ms;
    if (url.expired || (ttl > 0 && Date.now() - url.issued > ttl))
      return { refused: error(403, 'skeln_blob_expired', 'This download link has expired.') };
    const content = this.builds.get(url.build);
    if (!content) return { refused: error(404, 'skeln_blob_missing', 'The build is gone.') };
    return { content };
  }

  // POST and GET endpoints; `session` is the X-Skeln-Session header or undefined.
  handle(method, endpoint, session, body, query) {
    const get = { catalog: true, status: true };
    if (get[endpoint]) return method === 'GET' ? this[endpoint](query) : noRoute();
    const post = ['exchange', 'logout', 'library', 'download', 'launch', 'achievements', 'support', 'community'];
    if (!post.includes(endpoint) || method !== 'POST') return noRoute();
    if (body === undefined) return error(400, 'rest_invalid_json', 'The body is not JSON.');
    if (endpoint === 'exchange') return this.exchange(body);
    const account = session === undefined ? undefined : this.sessions.get(session);
    if (!account) return noSession();
    return this[endpoint](account, body, session);
  }

  status() {
    return { status: 200, json: this.settings.status };
  }

  catalog(query) {
    const raw = query.get('page') ?? '1';
    if (!/^[0-9]+$/.test(raw) || Number(raw) < 1) return error(400, 'rest_invalid_param', 'Invalid parameter(s): page');
    const page = Number(raw);
    const size = this.settings.catalog_page_size;
    const published = this.games.filter((g) => g.published !== false);
    const games = published.slice((page - 1) * size, page * size).map((g) => {
      const out = {};
      for (const [key, value] of Object.entries(g)) if (!PRIVATE_KEYS.has(key)) out[key] = value;
      return out;
    });
    return { status: 200, json: { games, more: page * size < published.length, page, total: published.length } };
  }

  exchange(body) {
    const code = typeof body.code === 'string' ? body.code.toLowerCase() : '';
    const account = this.accounts.find((a) => a.codes.includes(code));
    if (!account || code === '') return error(401, 'skeln_code', 'That code expired or was used.');
    if (typeof account.challenge === 'string') return { status: 200, json: { challenge: account.challenge } };
    const device = typeof body.device === 'string' ? body.device : '';
    if (account.email_code !== undefined && !account.trusted.has(device)) {
      const otp = typeof body.otp === 'string' ? body.otp : '';
      if (otp === '') return { status: 200, json: { challenge: 'email' } };
      if (otp !== String(account.email_code)) {
        if (++account.attempts >= MAX_OTP_ATTEMPTS) {
          account.codes = account.codes.filter((c) => c !== code);
          account.attempts = 0;
          return { status: 200, json: { challenge: 'expired' } };
        }
        return { status: 200, json: { challenge: 'retry' } };
      }
      if (body.trust === true) account.trusted.add(device);
    }
    account.attempts = 0;
    account.codes = account.codes.filter((c) => c !== code);
    const token = account.token ?? hex(32);
    this.sessions.set(token, account);
    return { status: 200, json: { token, account: { name: account.name ?? '', staff: Boolean(account.staff) } } };
  }

  logout(account, body, session) {
    this.sessions.delete(session);
    return { status: 200, json: { ok: true } };
  }

  library(account, body) {
    const page = body?.page;
    if (!Number.isInteger(page) || page < 1) return error(400, 'rest_invalid_param', 'Invalid parameter(s): page');
    const size = account.page_size ?? this.settings.library_page_size;
    const all = this.libraryOf(account);
    const games = all.slice((page - 1) * size, page * size);
    return {
      status: 200,
      json: { name: account.name ?? '', staff: Boolean(account.staff), games, more: page * size < all.length },
    };
  }

  // The checks shared by tickets: the account owns this order and asks for the current build.
  current(account, body) {
    const owned = this.owned(account, body);
    if (!owned) return { refused: error(403, 'skeln_not_owned', 'This account does not own that order.') };
    const game = this.game(owned.id);
    if (!game || game.available === false)
      return { refused: error(409, 'skeln_build_gone', 'This build is no longer available.') };
    const sha = this.sha256Of(game);
    if (typeof body.sha256 !== 'string' || body.sha256.toLowerCase() !== sha.toLowerCase())
      return { refused: error(409, 'skeln_build_gone', 'This build is no longer available.') };
    return { game };
  }

  download(account, body) {
    const { game, refused } = this.current(account, body);
    if (refused) return refused;
    const content = this.builds.get(game.build);
    if (!content) return error(409, 'skeln_build_gone', 'This build is no longer available.');
    const ticket = { url: this.issueUrl(game.build, game.url_host ?? 'builds') };
    if (!game.streamed) {
      ticket.chunks = [...content.chunks];
      ticket.size = content.size;
    }
    const overrides = { ...(game.ticket ?? {}), ...(body.renew === true ? (game.renew_ticket ?? {}) : {}) };
    for (const [key, value] of Object.entries(overrides)) {
      if (value === null) delete ticket[key];
      else ticket[key] = value;
    }
    return { status: 200, json: ticket };
  }

  launch(account, body) {
    const { game, refused } = this.current(account, body);
    if (refused) return refused;
    return { status: 200, json: { ticket: hex(32), gameToken: hex(32), ...(game.launch ?? {}) } };
  }

  achievements(account, body) {
    const owned = this.owned(account, body);
    if (!owned) return error(403, 'skeln_not_owned', 'This account does not own that order.');
    return { status: 200, json: { id: owned.id, achievements: this.game(owned.id)?.achievements ?? [] } };
  }

  support(account, body) {
    return supportService(this)?.handle(account, body) ?? this.desk('support', account, body);
  }

  // A canned answer set for the op wins; otherwise the stateful service of community.js answers.
  community(account, body) {
    const canned = Object.hasOwn(this.settings.community ?? {}, body?.op);
    if (canned || !body || typeof body !== 'object' || Array.isArray(body))
      return this.desk('community', account, body);
    this.social ??= new CommunityService(this);
    if (this.settings.voice_relay) this.social.voice ??= createVoice({ relay: () => this.settings.voice_relay });
    return this.social.handle(account, body);
  }

  desk(kind, account, body) {
    if (!body || typeof body !== 'object' || Array.isArray(body))
      return error(400, 'rest_invalid_param', 'The payload is not an object.');
    const answers = this.settings[kind] ?? {};
    const op = typeof body.op === 'string' ? body.op : '';
    if (Object.hasOwn(answers, op)) return { status: 200, json: answers[op] };
    return { status: 200, json: kind === 'support' ? defaultSupportAnswer(op, account) : {} };
  }
}
