// The store's support service, as the launcher's support desk reaches it: tickets with revisions
// and their conversation (player and staff replies, private notes, warnings, status lines and the
// team's audit trail), the support team with its leads, saved replies, the announcement, the
// queues, triage and moderation, and the workload. It lives while the test's "support_desk"
// setting does (set it again for a fresh desk). Every refusal is an HTTP 200 answer with "error",
// as the real service answers.
//
// Who is who: an account named in a team entry's `account` is that member (staff, and a lead with
// `lead: true`); every other account is a player, with the id `players` gives its name or 1000 +
// its place in the store's accounts.

const DEFAULTS = {
  states: ['Open', 'In progress', 'Waiting for player', 'Escalated', 'Fixed', 'Closed', 'Duplicate', 'Spam'],
  categories: ['Platform', 'Appeal', 'Player report', ['Billing', 'Payments and refunds']],
  platforms: ['Quarnell Windows', ['Handheld', 'Handheld PC']],
  priorities: ['Low', 'Normal', 'High', 'Urgent'],
  done: ['Fixed', 'Closed', 'Duplicate', 'Spam'],
};
// The ticket's fields in a detail answer, beside `paused` and `messages`.
const DETAIL_KEYS = [
  'id',
  'revision',
  'subject',
  'state',
  'category',
  'platform',
  'reference',
  'urgency',
  'assignee',
  'customer',
  'followup',
  'locked',
  'pinned',
  'linked',
];
const PLAYER_VIEWS = ['all', 'active', 'unread', 'done'];
const STAFF_VIEWS = [
  ...PLAYER_VIEWS,
  ...['awaiting', 'due', 'scheduled', 'mine', 'unassigned', 'urgent', 'escalated', 'stale', 'reports', 'pinned'],
];
const REPORTS = ['Appeal', 'Player report'];
const FOLLOWUP_HOURS = [0, 1, 4, 24, 48, 168];
const PAUSE_DAYS = [0, 1, 3, 7];
const LEAD_ACTIONS = ['warning', 'lock', 'pause'];
const STAFF_ACTIONS = ['note', 'triage', 'pin', 'state', 'followup', ...LEAD_ACTIONS];
const LIMITS = { subject: 140, body: 4000, reason: 640, title: 50, template: 1600, notice: 400 };
const STALE = 48 * 3600;

export const TEXTS = {
  stale: 'This ticket changed since you opened it. Refresh and try again.',
  notFound: 'Ticket not found.',
  staffOnly: 'Only the support team can do that.',
  leadOnly: 'Only a team lead can do that.',
  unknown: 'Unknown support request.',
  queue: 'That queue is for the support team.',
  subjectAndMessage: 'Add a subject and a message.',
  tooLong: 'That message is too long.',
  message: 'Enter a message.',
  choice: (key) => `Choose a valid ${key}.`,
  paused: 'Support posting is paused. You can open an Appeal.',
  locked: 'This ticket is locked.',
  reopenFirst: 'Reopen the ticket to reply.',
  reason: 'Give a reason.',
  templates: 'Each saved reply needs a title and a reply.',
  notice: 'The notice is too long.',
};

const isId = (v) => Number.isSafeInteger(v) && v >= 0;
const text = (v) => (typeof v === 'string' ? v : null);
const valueOf = (entry) => (Array.isArray(entry) ? entry[0] : entry);
const refuse = (message) => ({ status: 200, json: { error: message } });
const ok = (json) => ({ status: 200, json });

const services = new WeakMap();

// The service of this store's current "support_desk" setting, or null when none is set.
export function supportService(store) {
  const config = store.settings.support_desk;
  if (!config || typeof config !== 'object') return null;
  let service = services.get(config);
  if (!service) {
    service = createSupportDesk(store, config);
    services.set(config, service);
  }
  return service;
}

export function createSupportDesk(store, config) {
  const now = () => (typeof config.now === 'number' ? config.now : Math.floor(Date.now() / 1000));
  const lists = {};
  for (const key of Object.keys(DEFAULTS)) lists[key] = structuredClone(config[key] ?? DEFAULTS[key]);
  const team = (config.team ?? []).map((m) => ({ ...m, id: Number(m.id), label: String(m.label ?? '') }));
  const tickets = new Map();
  for (const t of config.tickets ?? []) {
    const ticket = blankTicket(t.id);
    Object.assign(ticket, structuredClone(t));
    ticket.messages = (t.messages ?? []).map((m) => ({
      kind: 'player',
      time: ticket.opened,
      actor: 0,
      body: '',
      ...m,
    }));
    ticket.replied = t.replied ?? ticket.messages.some((m) => m.kind === 'staff');
    tickets.set(ticket.id, ticket);
  }
  const templates = new Map(
    Object.entries(config.templates ?? {}).map(([id, list]) => [Number(id), structuredClone(list)]),
  );
  const paused = new Map(Object.entries(config.paused ?? {}).map(([id, until]) => [Number(id), Number(until)]));
  let announcement = String(config.announcement ?? '');
  let nextId = Math.max(0, ...tickets.keys()) + 1;
  const pageSize = config.page_size ?? 20;
  const mail = () => config.mail !== false;

  function blankTicket(id) {
    const t = now();
    return {
      id,
      revision: 1,
      subject: '',
      state: 'Open',
      category: '',
      platform: '',
      reference: 0,
      urgency: 'Normal',
      assignee: 0,
      customer: 0,
      followup: 0,
      locked: 0,
      pinned: 0,
      linked: 0,
      staff_unread: 1,
      player_unread: 0,
      opened: t,
      touched: t,
      replied: false,
      messages: [],
    };
  }

  // The viewer behind the session's account.
  function viewerOf(account) {
    const member = team.find((m) => m.account !== undefined && m.account === account.name);
    if (member) return { staff: true, lead: member.lead === true, id: member.id };
    const named = config.players?.[account.name];
    const id = Number.isInteger(named) ? named : 1000 + store.accounts.indexOf(account);
    return { staff: false, lead: false, id };
  }

  const isDone = (t) => lists.done.includes(t.state);
  const unread = (t, who) => (who.staff ? t.staff_unread : t.player_unread) === 1;
  const visible = (who) => [...tickets.values()].filter((t) => who.staff || t.customer === who.id);
  const offered = (key, value) => lists[key].some((e) => valueOf(e) === value);
  const pausedUntil = (player) => paused.get(player) ?? 0;

  const VIEWS = {
    all: () => true,
    active: (t) => !isDone(t),
    unread: (t, who) => unread(t, who),
    done: (t) => isDone(t),
    awaiting: (t) => !isDone(t) && !t.replied,
    due: (t) => t.followup !== 0 && t.followup <= now(),
    scheduled: (t) => t.followup !== 0,
    mine: (t, who) => t.assignee === who.id,
    unassigned: (t) => !isDone(t) && t.assignee === 0,
    urgent: (t) => !isDone(t) && t.urgency === 'Urgent',
    escalated: (t) => t.state === 'Escalated',
    stale: (t) => !isDone(t) && t.touched <= now() - STALE,
    reports: (t) => REPORTS.includes(t.category),
    pinned: (t) => t.pinned === 1,
  };

  function stats(who) {
    const mine = visible(who);
    const count = (view) => mine.filter((t) => VIEWS[view](t, who)).length;
    return {
      active: count('active'),
      unread: count('unread'),
      escalated: count('escalated'),
      stale: count('stale'),
      fixed: mine.filter((t) => t.state === 'Fixed').length,
      total: mine.length,
      awaiting: count('awaiting'),
      due: count('due'),
    };
  }

  function matchesQuery(t, query) {
    const q = query.trim();
    if (q === '') return true;
    const id = /^#?(\d+)$/.exec(q);
    if (id && t.id === Number(id[1])) return true;
    return t.subject.toLowerCase().includes(q.toLowerCase());
  }

  const row = (t) => ({
    id: t.id,
    subject: t.subject,
    state: t.state,
    urgency: t.urgency,
    category: t.category,
    touched: t.touched,
    staff_unread: t.staff_unread,
    player_unread: t.player_unread,
    pinned: t.pinned,
    followup: t.followup,
  });

  function list(who, body) {
    const view = text(body.view) ?? 'all';
    if (!(who.staff ? STAFF_VIEWS : PLAYER_VIEWS).includes(view))
      return refuse(STAFF_VIEWS.includes(view) ? TEXTS.queue : TEXTS.choice('queue'));
    const page = isId(body.page) ? body.page : 0;
    let rows = visible(who).filter((t) => VIEWS[view](t, who));
    for (const key of ['state', 'category', 'platform', 'urgency']) {
      const want = text(body[key]);
      if (want) rows = rows.filter((t) => t[key] === want);
    }
    if (isId(body.assigned)) rows = rows.filter((t) => t.assignee === body.assigned);
    for (const key of ['reference', 'customer'])
      if (isId(body[key]) && body[key] !== 0) rows = rows.filter((t) => t[key] === body[key]);
    rows = rows.filter((t) => matchesQuery(t, text(body.query) ?? ''));
    const oldest = body.oldest === true;
    rows.sort((a, b) => b.pinned - a.pinned || (oldest ? a.touched - b.touched : b.touched - a.touched) || b.id - a.id);
    const items = rows.slice(page * pageSize, (page + 1) * pageSize).map(row);
    return ok({
      items,
      stats: stats(who),
      more: (page + 1) * pageSize < rows.length,
      staff: who.staff,
      lead: who.lead,
      viewer: who.staff ? who.id : 0,
      team: team.map((m) => ({ id: m.id, label: m.label })),
      templates: who.staff ? structuredClone(templates.get(who.id) ?? []) : [],
      announcement,
      ...structuredClone(lists),
      paused: who.staff ? 0 : pausedUntil(who.id),
    });
  }

  function own(who, id) {
    const t = tickets.get(id);
    return t && (who.staff || t.customer === who.id) ? t : null;
  }

  function ticketView(t, who) {
    const fields = Object.fromEntries(DETAIL_KEYS.map((key) => [key, structuredClone(t[key])]));
    const shown = who.staff ? t.messages : t.messages.filter((m) => m.kind !== 'note' && m.kind !== 'audit');
    return { ...fields, paused: pausedUntil(t.customer), messages: structuredClone(shown) };
  }

  function detail(who, body) {
    const t = own(who, body.id);
    if (!t) return refuse(TEXTS.notFound);
    if (who.staff) t.staff_unread = 0;
    else t.player_unread = 0;
    return ok({ ticket: ticketView(t, who) });
  }

  const written = (id) => ok({ id, mail: mail() });

  function say(t, kind, who, body) {
    t.messages.push({ kind, time: now(), actor: who.id, body });
  }

  function create(who, body) {
    const subject = text(body.subject);
    const message = text(body.body);
    if (subject === null || message === null || subject.trim() === '' || message.trim() === '')
      return refuse(TEXTS.subjectAndMessage);
    if (subject.length > LIMITS.subject || message.length > LIMITS.body) return refuse(TEXTS.tooLong);
    for (const [key, list] of [
      ['category', 'categories'],
      ['platform', 'platforms'],
    ])
      if (!offered(list, body[key])) return refuse(TEXTS.choice(key));
    if (!isId(body.reference)) return refuse(TEXTS.choice('game'));
    if (!who.staff && pausedUntil(who.id) > now() && body.category !== 'Appeal') return refuse(TEXTS.paused);
    const t = blankTicket(nextId++);
    Object.assign(t, {
      subject,
      category: body.category,
      platform: body.platform,
      reference: body.reference,
      customer: who.id,
    });
    say(t, 'player', who, message);
    tickets.set(t.id, t);
    return written(t.id);
  }

  const messageOf = (body) => {
    const message = text(body.body);
    if (message === null || message.trim() === '') return { error: TEXTS.message };
    if (message.length > LIMITS.body) return { error: TEXTS.tooLong };
    return { message };
  };

  const reasonOf = (body) => {
    const reason = text(body.reason);
    if (reason === null || reason.trim() === '') return { error: TEXTS.reason };
    if (reason.length > LIMITS.reason) return { error: TEXTS.tooLong };
    return { reason };
  };

  // Each change: null when done, or the refusal's text. The ticket's revision moves on after it.
  const CHANGES = {
    reply(t, who, body) {
      const { message, error } = messageOf(body);
      if (error) return error;
      if (who.staff) {
        const state = body.state === undefined ? t.state : body.state;
        if (!offered('states', state)) return TEXTS.choice('state');
        say(t, 'staff', who, message);
        if (state !== t.state) say(t, 'status', who, `Status changed to ${state}.`);
        t.state = state;
        t.replied = true;
        t.player_unread = 1;
        return null;
      }
      if (t.locked === 1) return TEXTS.locked;
      if (isDone(t)) return TEXTS.reopenFirst;
      if (pausedUntil(who.id) > now() && t.category !== 'Appeal') return TEXTS.paused;
      say(t, 'player', who, message);
      if (t.state === 'Waiting for player') t.state = 'In progress';
      t.staff_unread = 1;
      return null;
    },
    note(t, who, body) {
      const { message, error } = messageOf(body);
      if (error) return error;
      say(t, 'note', who, message);
      return null;
    },
    close(t, who) {
      if (!who.staff && t.locked === 1) return TEXTS.locked;
      t.state = 'Closed';
      say(t, 'status', who, 'Ticket closed.');
      if (who.staff) t.player_unread = 1;
      else t.staff_unread = 1;
      return null;
    },
    reopen(t, who) {
      if (!who.staff && t.locked === 1) return TEXTS.locked;
      t.state = 'Open';
      say(t, 'status', who, 'Ticket reopened.');
      if (who.staff) t.player_unread = 1;
      else t.staff_unread = 1;
      return null;
    },
    triage(t, who, body) {
      if (!isId(body.assignee) || (body.assignee !== 0 && !team.some((m) => m.id === body.assignee)))
        return TEXTS.choice('assignee');
      for (const [key, list] of [
        ['urgency', 'priorities'],
        ['category', 'categories'],
        ['platform', 'platforms'],
      ])
        if (body[key] !== undefined && !offered(list, body[key])) return TEXTS.choice(key);
      const changed = [];
      if (body.assignee !== t.assignee) changed.push(`assignee ${body.assignee}`);
      t.assignee = body.assignee;
      for (const key of ['urgency', 'category', 'platform'])
        if (body[key] !== undefined && body[key] !== t[key]) {
          changed.push(`${key} ${body[key]}`);
          t[key] = body[key];
        }
      say(t, 'audit', who, changed.length ? `Triage: ${changed.join(', ')}.` : 'Triage saved.');
      return null;
    },
    pin(t, who) {
      t.pinned = t.pinned === 1 ? 0 : 1;
      say(t, 'audit', who, t.pinned ? 'Pinned.' : 'Unpinned.');
      return null;
    },
    state(t, who, body) {
      const state = body.state;
      if (!offered('states', state)) return TEXTS.choice('state');
      const decision = state === 'Duplicate' || state === 'Spam';
      if (decision) {
        if (!who.lead) return TEXTS.leadOnly;
        const { reason, error } = reasonOf(body);
        if (error) return error;
        if (body.linked !== null && !isId(body.linked)) return TEXTS.choice('original ticket');
        t.linked = body.linked ?? 0;
        t.locked = 1;
        say(t, 'audit', who, `Marked ${state.toLowerCase()}: ${reason}`);
      }
      t.state = state;
      say(t, 'status', who, `Status changed to ${state}.`);
      t.player_unread = 1;
      return null;
    },
    followup(t, who, body) {
      if (!FOLLOWUP_HOURS.includes(body.hours)) return TEXTS.choice('follow-up');
      t.followup = body.hours === 0 ? 0 : now() + body.hours * 3600;
      say(t, 'audit', who, body.hours === 0 ? 'Follow-up cleared.' : `Follow-up in ${body.hours} h.`);
      return null;
    },
    pause(t, who, body) {
      if (!PAUSE_DAYS.includes(body.days)) return TEXTS.choice('duration');
      const { reason, error } = reasonOf(body);
      if (error) return error;
      if (body.days === 0) paused.delete(t.customer);
      else paused.set(t.customer, now() + body.days * 86400);
      say(t, 'warning', who, reason);
      say(
        t,
        'audit',
        who,
        body.days === 0 ? 'Support posting restored.' : `Support posting paused for ${body.days} d.`,
      );
      t.player_unread = 1;
      return null;
    },
    warning(t, who, body) {
      const { reason, error } = reasonOf(body);
      if (error) return error;
      say(t, 'warning', who, reason);
      t.player_unread = 1;
      return null;
    },
    lock(t, who, body) {
      const { reason, error } = reasonOf(body);
      if (error) return error;
      t.locked = t.locked === 1 ? 0 : 1;
      say(t, 'audit', who, `${t.locked ? 'Locked' : 'Unlocked'}: ${reason}`);
      return null;
    },
  };

  function change(who, body) {
    const action = text(body.action);
    if (!Object.hasOwn(CHANGES, action)) return refuse(TEXTS.unknown);
    const t = own(who, body.id);
    if (!t) return refuse(TEXTS.notFound);
    if (!who.staff && STAFF_ACTIONS.includes(action)) return refuse(TEXTS.staffOnly);
    if (!who.lead && LEAD_ACTIONS.includes(action)) return refuse(TEXTS.leadOnly);
    if (body.revision !== t.revision) return refuse(TEXTS.stale);
    const refused = CHANGES[action](t, who, body);
    if (refused) return refuse(refused);
    t.revision += 1;
    t.touched = now();
    return written(t.id);
  }

  function saveTemplates(who, body) {
    if (!who.staff) return refuse(TEXTS.staffOnly);
    const items = body.items;
    const fine = (i) =>
      i &&
      typeof i.title === 'string' &&
      typeof i.body === 'string' &&
      i.title.trim() !== '' &&
      i.body.trim() !== '' &&
      i.title.length <= LIMITS.title &&
      i.body.length <= LIMITS.template;
    if (!Array.isArray(items) || !items.every(fine)) return refuse(TEXTS.templates);
    templates.set(
      who.id,
      items.map((i) => ({ title: i.title, body: i.body })),
    );
    return written(0);
  }

  function notice(who, body) {
    if (!who.lead) return refuse(TEXTS.leadOnly);
    const value = text(body.body);
    if (value === null || value.length > LIMITS.notice) return refuse(TEXTS.notice);
    announcement = value;
    return written(0);
  }

  function workload(who) {
    if (!who.staff) return refuse(TEXTS.staffOnly);
    const active = [...tickets.values()].filter((t) => !isDone(t));
    const group = (key) => {
      const buckets = new Map();
      for (const t of active) {
        const b = buckets.get(t[key]) ?? { bucket: t[key], total: 0, awaiting: 0, urgent: 0, oldest: t.opened };
        b.total += 1;
        if (!t.replied) b.awaiting += 1;
        if (t.urgency === 'Urgent') b.urgent += 1;
        b.oldest = Math.min(b.oldest, t.opened);
        buckets.set(t[key], b);
      }
      return [...buckets.values()].sort((a, b) => b.total - a.total);
    };
    return ok({ assignee: group('assignee'), category: group('category'), platform: group('platform') });
  }

  const OPS = { list, detail, create, change, templates: saveTemplates, notice, workload };

  return {
    // The answer to a payload, or undefined where the test's canned answers (settings.support) speak.
    handle(account, body) {
      if (!body || typeof body !== 'object' || Array.isArray(body)) return undefined;
      if (Object.hasOwn(store.settings.support ?? {}, body.op)) return undefined;
      if (!Object.hasOwn(OPS, body.op)) return refuse(TEXTS.unknown);
      return OPS[body.op](viewerOf(account), body);
    },
  };
}
