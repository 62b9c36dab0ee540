// The support desk's wire rules, apart from the DOM: what each request may carry, how the desk
// reads the service's answers, its filters and chips, the number conversions and the desk's
// formats. The service decides what a request means; the page only keeps its side of the contract.
import { momentText } from '../base/dates.js';
import { supportTexts } from './texts.js';

// The queues of "list": the first four are everybody's, the rest the team's.
export const VIEWS = [
  ['all', 'All tickets'],
  ['active', 'Active'],
  ['unread', 'Unread'],
  ['done', 'Resolved / closed'],
  ['awaiting', 'Needs first reply'],
  ['due', 'Follow-ups due'],
  ['scheduled', 'All follow-ups'],
  ['mine', 'Assigned to me'],
  ['unassigned', 'Unassigned'],
  ['urgent', 'Urgent'],
  ['escalated', 'Escalated'],
  ['stale', 'Quiet for 48h'],
  ['reports', 'Reports & appeals'],
  ['pinned', 'Pinned'],
];

// The moderation decisions of a lead, in the order the form offers them.
export const DECISIONS = [
  ['warning', 'Send a warning'],
  ['lock', 'Lock case'],
  ['duplicate', 'Mark duplicate'],
  ['spam', 'Mark spam'],
  ['pause', 'Pause support posting'],
  ['restore', 'Restore support posting'],
];
export const UNLOCK_CASE = 'Unlock case';

// The native side refuses a payload whose compact JSON text is longer than this.
export const SUPPORT_LIMIT = 131072;

// The longest value each of the desk's inputs allows, in characters.
export const LIMITS = {
  query: 100,
  subject: 140,
  body: 4000,
  reason: 640,
  templateTitle: 50,
  templateBody: 1600,
  notice: 400,
  gameId: 12,
  original: 12,
};

export const FOLLOWUP_HOURS = [1, 4, 24, 48, 168];
export const PAUSE_DAYS = [1, 3, 7];
// The states the staff's status row offers, in its order.
export const STATUS_STATES = ['In progress', 'Waiting for player', 'Escalated', 'Fixed', 'Closed', 'Open'];
export const AFTER_REPLY_STATES = ['Waiting for player', 'In progress', 'Escalated', 'Fixed', 'Closed'];
export const FILTER_KEYS = ['state', 'category', 'platform', 'urgency', 'oldest', 'assigned', 'reference', 'customer'];

// A failure text that ends what the desk holds, and the narrower one that also drops the staff flag.
export const RESET_PATTERN = /Session expired|account changed|sign in again|access denied/i;
export const STAFF_RESET_PATTERN = /Session expired|account changed|access denied/i;
export const resetsDesk = (text) => RESET_PATTERN.test(String(text));
export const dropsStaff = (text) => STAFF_RESET_PATTERN.test(String(text));

export const PLAYER_VIEWS = VIEWS.slice(0, 4);
export const viewsFor = (staff) => (staff ? VIEWS : PLAYER_VIEWS);
export const viewLabel = (view) => (VIEWS.find(([v]) => v === view) || [view, String(view)])[1];

// ---- number conversions ----

// Ids, counts and times read from an answer or typed: a number or a numeric text; anything else is 0.
export function num(value) {
  let n = NaN;
  if (typeof value === 'number') n = value;
  else if (typeof value === 'string' && value.trim() !== '') n = Number(value);
  return Number.isFinite(n) ? n : 0;
}

// Flags are set only when they are exactly 1 (or its text).
export const flag = (value) => num(value) === 1;

// A reference handed to the opener: a click event or anything but a whole id of at least 1 is none.
export const openReference = (value) => (Number.isSafeInteger(value) && value >= 1 ? value : 0);

// The typed game id: empty is none (0); only digits are a game.
export function gameIdOf(text) {
  const typed = String(text ?? '').trim();
  if (typed === '') return { reference: 0 };
  if (!/^[0-9]+$/.test(typed)) return { error: supportTexts.numericGame };
  return { reference: Number(typed) };
}

// The original ticket of a duplicate or spam decision: empty is 0, a text that is no number null.
export function linkedOf(text) {
  const typed = String(text ?? '').trim();
  if (typed === '') return 0;
  const n = Number(typed);
  return Number.isFinite(n) ? n : null;
}

// The ticket to show after a write: 0 or missing shows none.
export const writtenId = (answer) => num(answer && answer.id);

// ---- formats ----

// A field of an answer as it is shown: missing (undefined or null) is empty.
export const shownText = (v) => (v === undefined || v === null ? '' : String(v));

// The announcement as the desk shows it: no longer than the notice editor allows, so a runaway
// text cannot push the inbox out of sight. Counted in characters, never splitting one.
export function shownNotice(text) {
  const chars = Array.from(shownText(text));
  return chars.length > LIMITS.notice ? `${chars.slice(0, LIMITS.notice).join('')}…` : chars.join('');
}

export function playerNumber(id) {
  return `QN-${String(num(id)).padStart(6, '0')}`;
}

// t in seconds since the epoch; `where` names a locale and time zone (a test does).
export const deskDate = (t, where = {}) => momentText(num(t) * 1000, where);

// How long ago t (seconds) was, as of nowMs (the page's clock).
export function deskAge(t, nowMs) {
  const m = Math.floor((nowMs / 1000 - num(t)) / 60);
  if (!(m >= 1)) return 'Now';
  if (m < 60) return `${m}m`;
  if (m < 1440) return `${Math.floor(m / 60)}h`;
  return `${Math.floor(m / 1440)}d`;
}

// ---- the checked request ----

const isText = (v) => typeof v === 'string';
const isId = (v) => Number.isSafeInteger(v) && v >= 0;
const KINDS = {
  text: isText,
  id: isId,
  boolean: (v) => typeof v === 'boolean',
  // NaN too: a typed text that is no number goes out as JSON null.
  linked: (v) => v === null || Number.isNaN(v) || isId(v),
  hours: (v) => v === 0 || FOLLOWUP_HOURS.includes(v),
  days: (v) => v === 0 || PAUSE_DAYS.includes(v),
  templates: (v) =>
    Array.isArray(v) &&
    v.every((t) => t && typeof t === 'object' && isText(t.title) && isText(t.body) && Object.keys(t).length === 2),
};

// Every op and change action with its keys: [kind, longest text] for each, `optional` apart.
const LIST_FILTERS = {
  state: ['text'],
  category: ['text'],
  platform: ['text'],
  urgency: ['text'],
  oldest: ['boolean'],
  assigned: ['id'],
  reference: ['id'],
  customer: ['id'],
};
export const OPS = {
  list: { keys: { view: ['text'], page: ['id'], query: ['text', LIMITS.query] }, optional: LIST_FILTERS },
  detail: { keys: { id: ['id'] } },
  create: {
    keys: {
      subject: ['text', LIMITS.subject],
      category: ['text'],
      platform: ['text'],
      reference: ['id'],
      body: ['text', LIMITS.body],
    },
  },
  change: { keys: { action: ['text'], id: ['id'], revision: ['id'] } },
  templates: { keys: { items: ['templates'] } },
  notice: { keys: { body: ['text', LIMITS.notice] } },
  workload: { keys: {} },
};
export const ACTIONS = {
  reply: { keys: { body: ['text', LIMITS.body] }, optional: { state: ['text'] } },
  note: { keys: { body: ['text', LIMITS.body] } },
  close: { keys: {} },
  reopen: { keys: {} },
  triage: { keys: { assignee: ['id'] }, optional: { urgency: ['text'], category: ['text'], platform: ['text'] } },
  pin: { keys: {} },
  state: { keys: { state: ['text'] }, optional: { reason: ['text', LIMITS.reason], linked: ['linked'] } },
  followup: { keys: { hours: ['hours'] } },
  pause: { keys: { reason: ['text', LIMITS.reason], days: ['days'] } },
  warning: { keys: { reason: ['text', LIMITS.reason] } },
  lock: { keys: { reason: ['text', LIMITS.reason] } },
};

// The UTF-8 length of the payload's JSON text, as the native side counts it.
const utf8 = new TextEncoder();
export const payloadBytes = (payload) => utf8.encode(JSON.stringify(payload)).length;

function keysProblem(payload, spec, taken) {
  const all = { ...spec.keys, ...(spec.optional || {}) };
  for (const key of Object.keys(spec.keys)) if (!Object.hasOwn(payload, key)) return `"${key}" is missing`;
  for (const [key, value] of Object.entries(payload)) {
    if (taken.includes(key)) continue;
    const rule = all[key];
    if (!rule) return `"${key}" does not belong here`;
    const [kind, longest] = rule;
    if (!KINDS[kind](value)) return `"${key}" is no ${kind} value`;
    if (longest !== undefined && value.length > longest) return supportTexts.tooLong;
  }
  return '';
}

// '' for a payload the desk may send; supportTexts.tooLong for one too long; otherwise what is wrong with it
// (the desk's own mistake, never the user's).
export function requestProblem(payload) {
  if (!payload || typeof payload !== 'object' || Array.isArray(payload)) return 'the payload is no object';
  const spec = OPS[payload.op];
  if (!Object.hasOwn(OPS, payload.op)) return `unknown op ${JSON.stringify(payload.op)}`;
  if (payload.op === 'change') {
    if (!Object.hasOwn(ACTIONS, payload.action)) return `unknown action ${JSON.stringify(payload.action)}`;
    const problem = keysProblem(
      payload,
      { keys: { ...spec.keys, ...ACTIONS[payload.action].keys }, optional: ACTIONS[payload.action].optional },
      ['op'],
    );
    if (problem) return problem;
  } else {
    const problem = keysProblem(payload, spec, ['op']);
    if (problem) return problem;
  }
  if (payloadBytes(payload) > SUPPORT_LIMIT) return supportTexts.tooLong;
  return '';
}

// ---- the answers ----

const isObject = (v) => Boolean(v) && typeof v === 'object' && !Array.isArray(v);

// '' for an answer the desk may use, else the failure text it stands for.
export function answerProblem(op, answer) {
  if (!isObject(answer) || Object.keys(answer).length === 0) return supportTexts.unavailable;
  if (Object.hasOwn(answer, 'error')) {
    const text = answer.error;
    return typeof text === 'string' && text !== '' ? text : supportTexts.unavailable;
  }
  if (op === 'list' && (!isObject(answer.stats) || !Array.isArray(answer.items))) return supportTexts.signInAgain;
  return '';
}

// The viewer as a list answer tells it; a change of any of the three starts the desk afresh.
export function roleOf(list) {
  return {
    staff: Boolean(list) && list.staff === true,
    lead: Boolean(list) && list.lead === true,
    viewer: num(list && list.viewer),
  };
}
export function roleChanged(held, next) {
  const a = roleOf(held);
  const b = roleOf(next);
  return a.staff !== b.staff || a.lead !== b.lead || a.viewer !== b.viewer;
}

// One round of asking for the list. When the viewer's role changed since the held answer, `reset`
// gets the new answer (the desk holds it from then on and resets its filter, query, drafts and
// ticket) and the list is asked once more, now under the reset filter. A further change in that
// second answer does not start again: the desk never asks for the list in a loop.
export async function listRound(held, ask, reset) {
  const answer = await ask();
  if (!held || !roleChanged(held, answer)) return { answer, reset: false };
  reset(answer);
  return { answer: await ask(), reset: true };
}

export const stat = (list, key) => num(list && isObject(list.stats) ? list.stats[key] : 0);
export const rowsOf = (list) => (list && Array.isArray(list.items) ? list.items.filter(isObject) : []);

// A choice list as [value, label] pairs in the service's order; entries of any other form are left out.
export function choices(list, key) {
  const raw = list && Array.isArray(list[key]) ? list[key] : [];
  const out = [];
  for (const entry of raw) {
    if (typeof entry === 'string') out.push([entry, entry]);
    else if (Array.isArray(entry) && entry.length === 2) out.push([String(entry[0]), String(entry[1])]);
  }
  return out;
}

// The conversation as a ticket's thread shows it: the team's audit lines are for the activity log.
export const conversationOf = (messages) => messages.filter((m) => m && m.kind !== 'audit');

export const isDone = (list, state) => Boolean(list) && Array.isArray(list.done) && list.done.includes(state);
export const unreadFor = (row, staff) => flag(staff ? row.staff_unread : row.player_unread);
// A follow-up is due when it is set and not later than now.
export const followupDue = (followup, nowMs) => num(followup) !== 0 && num(followup) * 1000 <= nowMs;
export const pausedNow = (paused, nowMs) => num(paused) * 1000 > nowMs;

export function team(list) {
  return list && Array.isArray(list.team)
    ? list.team.filter(isObject).map((m) => ({ id: num(m.id), label: String(m.label ?? '') }))
    : [];
}

// A member's name; 0 is nobody.
export function memberLabel(list, id) {
  const n = num(id);
  if (n === 0) return supportTexts.unassigned;
  const member = team(list).find((m) => m.id === n);
  return member ? member.label : supportTexts.staffMember(n);
}

// "Assigned to": nobody, the team, and a member who left the team but still holds the ticket.
export function assigneeChoices(list, assignee) {
  const members = team(list);
  const out = [[0, supportTexts.unassigned], ...members.map((m) => [m.id, m.label])];
  const n = num(assignee);
  if (n !== 0 && !members.some((m) => m.id === n)) out.push([n, supportTexts.formerStaff(n)]);
  return out;
}

export const templatesOf = (list) =>
  list && Array.isArray(list.templates)
    ? list.templates.filter(isObject).map((t) => ({ title: String(t.title ?? ''), body: String(t.body ?? '') }))
    : [];

// The desk's own copy after a detail answer: the row is read, the unread count one lower. Answers
// whether anything changed (the header is then redrawn).
export function markRead(list, id, staff) {
  const row = rowsOf(list).find((r) => num(r.id) === num(id));
  if (!row || !unreadFor(row, staff)) return false;
  row[staff ? 'staff_unread' : 'player_unread'] = 0;
  if (isObject(list.stats)) list.stats.unread = Math.max(0, stat(list, 'unread') - 1);
  return true;
}

// ---- the filter ----

export const freshFilter = (view = 'all', extra = {}) => ({ view, page: 0, ...extra });
export const withKey = (filter, key, value) => ({ ...filter, [key]: value, page: 0 });
export const flipOldest = (filter) => ({ ...filter, oldest: !filter.oldest, page: 0 });
export const turnPage = (filter, step) => ({ ...filter, page: Math.max(0, num(filter.page) + step) });
export const listPayload = (filter, query) => ({ op: 'list', ...filter, query: String(query ?? '') });

// The figures over the inbox: label, count key, and the filter a press asks for.
const FIGURES = [
  { label: 'Active', key: 'active', filter: { view: 'active' } },
  { label: 'Unread', key: 'unread', filter: { view: 'unread' } },
  { label: 'Escalated', key: 'escalated', filter: { view: 'escalated' }, staff: true },
  { label: 'Quiet for 48h', key: 'stale', filter: { view: 'stale' }, staff: true },
  { label: 'Fixed', key: 'fixed', filter: { view: 'done', state: 'Fixed' } },
  { label: 'All tickets', key: 'total', filter: { view: 'all' } },
];
export const figuresFor = (staff) =>
  FIGURES.filter((f) => staff || !f.staff).map(({ label, key, filter }) => {
    const { view, ...extra } = filter;
    return { label, key, filter: freshFilter(view, extra) };
  });

// The chips of the filters that a list answer alone does not show.
export function chips(filter, list) {
  const out = [];
  if (Object.hasOwn(filter, 'assigned'))
    out.push({ key: 'assigned', text: memberLabel(list, filter.assigned) + supportTexts.chipClose });
  if (num(filter.reference) !== 0)
    out.push({ key: 'reference', text: supportTexts.gameChip(num(filter.reference)) + supportTexts.chipClose });
  if (num(filter.customer) !== 0)
    out.push({ key: 'customer', text: playerNumber(filter.customer) + supportTexts.chipClose });
  return out;
}

// Removing a chip: `assigned` 0 asks for the unassigned tickets, so that key goes; the others are 0.
export function dropChip(filter, key) {
  const next = { ...filter };
  if (key === 'assigned') delete next.assigned;
  else {
    next[key] = 0;
    next.page = 0;
  }
  return next;
}

// ---- the writes ----

export const changePayload = (ticket, action, extra = {}) => ({
  op: 'change',
  action,
  id: num(ticket && ticket.id),
  revision: num(ticket && ticket.revision),
  ...extra,
});

const blank = (text) => String(text ?? '').trim() === '';

// A change the desk offers: { action, extra, success } or { error } for a refused input.
export function playerReply(text) {
  if (blank(text)) return { error: supportTexts.enterMessage };
  return { action: 'reply', extra: { body: String(text) }, success: supportTexts.replySent };
}

// The staff composer: `shown` is the type the drop-down shows, `prepared` the one the text area holds.
export function staffSend({ shown, prepared, text, after }) {
  if (blank(text)) return { error: supportTexts.enterMessage };
  if (shown !== prepared) return { error: supportTexts.chooseTypeAgain };
  if (shown === 'note') return { action: 'note', extra: { body: String(text) }, success: supportTexts.noteSaved };
  return { action: 'reply', extra: { body: String(text), state: String(after) }, success: supportTexts.responseSent };
}

export const closeChange = () => ({ action: 'close', extra: {}, success: supportTexts.ticketUpdated });
export const reopenChange = () => ({ action: 'reopen', extra: {}, success: supportTexts.ticketUpdated });
export const pinChange = () => ({ action: 'pin', extra: {}, success: supportTexts.ticketUpdated });
export const stateChange = (state) => ({ action: 'state', extra: { state }, success: supportTexts.ticketUpdated });

export const triageChange = ({ assignee, urgency, category, platform }) => ({
  action: 'triage',
  extra: { assignee: num(assignee), urgency: String(urgency), category: String(category), platform: String(platform) },
  success: supportTexts.triageSaved,
});
export const assignToMe = (list) => ({
  action: 'triage',
  extra: { assignee: num(list && list.viewer) },
  success: supportTexts.ticketUpdated,
});

export const followupChange = (hours) => ({
  action: 'followup',
  extra: { hours: num(hours) },
  success: num(hours) === 0 ? supportTexts.followupCleared : supportTexts.followupSet,
});

export const decisionLabel = (entry, locked) =>
  entry === 'lock' && locked ? UNLOCK_CASE : (DECISIONS.find(([e]) => e === entry) || [entry, entry])[1];

// A lead's decision: the reason as typed, once it is not blank and the box is ticked.
export function decisionChange(entry, { reason, confirmed, original, days }) {
  if (!confirmed || blank(reason)) return { error: supportTexts.reasonAndConfirm };
  const why = String(reason);
  const success = supportTexts.ticketUpdated;
  switch (entry) {
    case 'warning':
      return { action: 'warning', extra: { reason: why }, success };
    case 'lock':
      return { action: 'lock', extra: { reason: why }, success };
    case 'duplicate':
    case 'spam': {
      // A number that is no ticket id (negative, a fraction) would only reach the request check.
      const linked = linkedOf(original);
      if (linked !== null && !isId(linked)) return { error: supportTexts.wholeOriginal };
      return {
        action: 'state',
        extra: { state: entry === 'spam' ? 'Spam' : 'Duplicate', reason: why, linked },
        success,
      };
    }
    case 'pause':
      return { action: 'pause', extra: { reason: why, days: num(days) }, success };
    case 'restore':
      return { action: 'pause', extra: { reason: why, days: 0 }, success };
    default:
      return { error: supportTexts.reasonAndConfirm };
  }
}

// A saved reply inserted into the composer's text, or the failure when it would not fit.
export function insertTemplate(current, body, limit = LIMITS.body) {
  const now = String(current ?? '');
  const text = now === '' ? String(body) : `${now}\n${body}`;
  if (text.length > limit) return { error: supportTexts.savedReplyTooLong };
  return { text };
}

export const templatesPayload = (items) => ({
  op: 'templates',
  items: items.map((t) => ({ title: String(t.title), body: String(t.body) })),
});
export const removeTemplate = (items, index) => templatesPayload(items.filter((_, i) => i !== index));
export function addTemplate(items, title, body) {
  if (blank(title) || blank(body)) return { error: supportTexts.titleAndReply };
  return { payload: templatesPayload([...items, { title: String(title), body: String(body) }]) };
}

export const noticePayload = (body) => ({ op: 'notice', body: String(body ?? '') });
export const detailPayload = (id) => ({ op: 'detail', id: num(id) });
export const workloadPayload = () => ({ op: 'workload' });

// The new-ticket form's send: subject and body as typed, the game id as its number.
export function createTicket({ subject, category, platform, game, body }) {
  if (blank(subject) || blank(body)) return { error: supportTexts.subjectAndMessage };
  const { reference, error } = gameIdOf(game);
  if (error) return { error };
  return {
    payload: {
      op: 'create',
      subject: String(subject),
      category: String(category),
      platform: String(platform),
      reference,
      body: String(body),
    },
    success: supportTexts.ticketSent,
  };
}

// What the new-ticket form starts with. The defaults are taken only when the service offers them.
export function ticketDefaults(list, { reference = 0, report = null, nowMs = 0 } = {}) {
  const offered = (key, value) => choices(list, key).some(([v]) => v === value);
  let category = '';
  const paused = pausedNow(list && list.paused, nowMs);
  if (paused && offered('categories', 'Appeal')) category = 'Appeal';
  else if (!paused && report && offered('categories', 'Player report')) category = 'Player report';
  else if (!paused && !report && offered('categories', 'Platform')) category = 'Platform';
  const platform = offered('platforms', 'Quarnell Windows') ? 'Quarnell Windows' : '';
  let subject = '';
  if (report) subject = playerNumber(report.peer) + (num(report.post) !== 0 ? supportTexts.post(num(report.post)) : '');
  return { subject, category, platform, game: num(reference) !== 0 ? String(num(reference)) : '' };
}

// The alert after a write: the success text, with the mail warning (an error) when mail failed.
export function savedText(success, answer) {
  const failed = Boolean(answer) && answer.mail === false;
  return { text: failed ? success + supportTexts.mailFailed : success, error: failed };
}

// Typed but unsent replies and notes, per ticket and per type; nothing of it is stored.
export function createDrafts() {
  const map = new Map();
  return {
    get: (id, kind) => (map.get(num(id)) || {})[kind] || '',
    set(id, kind, text) {
      const entry = map.get(num(id)) || { reply: '', note: '' };
      entry[kind] = String(text);
      map.set(num(id), entry);
    },
    clear(id, kind) {
      const entry = map.get(num(id));
      if (entry) entry[kind] = '';
    },
    forget: () => map.clear(),
    get size() {
      return map.size;
    },
  };
}
