// The support desk as the team's workspace: the shift overview, the ticket's tabs (conversation
// with public replies and private notes, triage, moderation, activity log), the workload
// breakdown, saved replies and the announcement. Everything runs inside the desk, through its
// guard, its requests, its editor pane and its change-and-reload; nothing here keeps state.
import { staffTexts } from './staff-texts.js';
import { supportTexts } from './texts.js';
import {
  LIMITS,
  num,
  flag,
  stat,
  choices,
  conversationOf,
  playerNumber,
  shownText,
  deskDate,
  pausedNow,
  memberLabel,
  assigneeChoices,
  templatesOf,
  staffSend,
  insertTemplate,
  triageChange,
  assignToMe,
  pinChange,
  stateChange,
  followupChange,
  decisionChange,
  decisionLabel,
  DECISIONS,
  STATUS_STATES,
  AFTER_REPLY_STATES,
  FOLLOWUP_HOURS,
  PAUSE_DAYS,
  addTemplate,
  removeTemplate,
  noticePayload,
  workloadPayload,
} from './rules.js';

// Decisions whose reason the player reads.
const PUBLIC_DECISIONS = new Set(['warning', 'pause', 'restore']);

const eyebrow = ({ node }, text) => node('span', 'qdEyebrow', text);

// The workspace's views, each handed the desk it draws in.
export function createStaff({ node, wrap, select }) {
  const k = { node, wrap, select };
  return {
    overview: (desk) => overview(k, desk),
    ticket: (desk) => ticket(k, desk),
    workload: (desk) => workload(k, desk),
    savedReplies: (desk) => savedReplies(k, desk),
    noticeEditor: (desk) => noticeEditor(k, desk),
  };
}

function overview(k, desk) {
  const { node, wrap } = k;
  const list = desk.s.list;
  const cards = staffTexts.cards.map(([view, key, title, hint]) => {
    const card = desk.deskBtn('', () => desk.setView(view));
    card.classList.add('qdCard');
    card.dataset.view = view;
    card.append(node('strong', '', stat(list, key)), node('span', '', title), node('small', '', hint));
    return card;
  });
  return wrap(
    'qdOverview',
    eyebrow(k, staffTexts.overviewEyebrow),
    node('h3', '', staffTexts.overviewHeading),
    wrap('qdCards', ...cards),
    wrap(
      'qdActions',
      desk.deskBtn(staffTexts.myCases, () => desk.setView('mine'), 'primary'),
      desk.deskBtn(staffTexts.unassigned, () => desk.setView('unassigned')),
      desk.deskBtn(staffTexts.reports, () => desk.setView('reports')),
      desk.deskBtn(staffTexts.allFollowups, () => desk.setView('scheduled')),
    ),
  );
}

// The tab row and the chosen tab of the open ticket; a tab is drawn from what the desk holds.
function ticket(k, desk) {
  const { wrap } = k;
  const { ui } = desk;
  const t = desk.s.ticket;
  const tabs = wrap(
    'qdTabs',
    ...staffTexts.tabs.map((name) => {
      const b = desk.deskBtn(name, () => {
        ui.tab = name;
        desk.drawTicket();
      });
      b.setAttribute('aria-pressed', String(ui.tab === name));
      return b;
    }),
  );
  if (ui.tab === 'Triage') return [tabs, triage(k, desk, t)];
  if (ui.tab === 'Moderation') return [tabs, moderation(k, desk, t)];
  if (ui.tab === 'Activity log') {
    const log = desk.thread([...t.messages].reverse());
    log.classList.add('qdLog');
    return [tabs, log];
  }
  return [tabs, desk.thread(conversationOf(t.messages)), composer(k, desk, t)];
}

function composer(k, desk, t) {
  const { node, wrap, select } = k;
  const { s, ui } = desk;
  const locked = flag(t.locked);
  if (locked) ui.kind = 'note';
  const templates = templatesOf(s.list);
  const area = node('textarea');
  area.maxLength = LIMITS.body;
  // The type whose draft the text area holds; a send while the drop-down shows another is refused.
  let prepared = ui.kind;
  area.value = s.drafts.get(t.id, prepared);
  area.addEventListener('input', () => s.drafts.set(t.id, prepared, area.value));

  const type = desk.deskSelect(
    staffTexts.messageType,
    [
      ['reply', staffTexts.publicReply],
      ['note', staffTexts.privateNote],
    ],
    prepared,
    (v) => {
      s.drafts.set(t.id, prepared, area.value);
      prepared = v;
      ui.kind = v;
      area.value = s.drafts.get(t.id, v);
      shape();
    },
  );
  type.disabled = locked;
  const after = select(staffTexts.afterReplying, AFTER_REPLY_STATES, AFTER_REPLY_STATES[0], () => {});
  const saved = desk.deskSelect(
    staffTexts.insertSaved,
    [['', staffTexts.savedReplies], ...templates.map((x, i) => [String(i), x.title])],
    '',
    (v) => {
      saved.value = '';
      const chosen = templates[Number(v)];
      if (v === '' || !chosen) return;
      const made = insertTemplate(area.value, chosen.body);
      if (made.error) desk.fail(made.error);
      area.value = made.text;
      s.drafts.set(t.id, prepared, made.text);
      area.focus();
    },
  );
  const send = desk.deskBtn(
    '',
    () => desk.change(staffSend({ shown: type.value, prepared, text: area.value, after: after.value })),
    'primary',
  );
  desk.sendKeys(area, send);

  function shape() {
    const note = prepared === 'note';
    const hint = note ? staffTexts.notePlaceholder : staffTexts.replyPlaceholder;
    area.placeholder = hint;
    area.setAttribute('aria-label', hint);
    area.classList.toggle('qdPrivate', note);
    type.classList.toggle('qdPrivate', note);
    after.hidden = note;
    saved.hidden = note;
    send.textContent = note ? staffTexts.saveNote : staffTexts.reply;
  }
  shape();
  return wrap('qdComposer', wrap('qdFields', type, after, saved), area, wrap('qdEnd', send));
}

function triage(k, desk, t) {
  const { node, wrap, select } = k;
  const list = desk.s.list;
  const assignee = select(staffTexts.assignedTo, assigneeChoices(list, t.assignee), String(num(t.assignee)), () => {});
  const priority = select(staffTexts.priority, choices(list, 'priorities'), shownText(t.urgency), () => {});
  const category = select(staffTexts.category, choices(list, 'categories'), shownText(t.category), () => {});
  const platform = select(staffTexts.platform, choices(list, 'platforms'), shownText(t.platform), () => {});
  const statuses = STATUS_STATES.filter((st) => st !== t.state).map((st) => {
    const b = desk.deskBtn(
      staffTexts.statusLabels[st] || st,
      () => desk.change(stateChange(st)),
      st === 'Fixed' ? 'primary' : '',
    );
    b.dataset.state = st;
    return b;
  });
  const box = wrap(
    'qdEditor qdTriage',
    wrap(
      'qdFields',
      desk.labelled(staffTexts.assignedTo, assignee),
      desk.labelled(staffTexts.priority, priority),
      desk.labelled(staffTexts.category, category),
      desk.labelled(staffTexts.platform, platform),
    ),
    wrap(
      'qdActions',
      desk.deskBtn(
        staffTexts.saveChanges,
        () =>
          desk.change(
            triageChange({
              assignee: assignee.value,
              urgency: priority.value,
              category: category.value,
              platform: platform.value,
            }),
          ),
        'primary',
      ),
      desk.deskBtn(staffTexts.assignToMe, () => desk.change(assignToMe(list))),
      desk.deskBtn(flag(t.pinned) ? staffTexts.unpin : staffTexts.pin, () => desk.change(pinChange())),
    ),
    eyebrow(k, staffTexts.changeStatus),
    wrap('qdActions', ...statuses),
    node('p', 'qdBlank', staffTexts.statusNote),
  );
  if (desk.done(t.state)) return box;
  box.append(...followupSection(k, desk, t));
  return box;
}

// The team's own reminder on an open ticket: when to check back, set or cleared.
function followupSection(k, desk, t) {
  const { node, wrap, select } = k;
  const followup = num(t.followup);
  const hours = select(
    staffTexts.checkBackIn,
    FOLLOWUP_HOURS.map((h) => [String(h), staffTexts.followupHours[h]]),
    '24',
    () => {},
  );
  const actions = wrap(
    'qdActions',
    desk.labelled(staffTexts.checkBackIn, hours),
    desk.deskBtn(staffTexts.setFollowup, () => desk.change(followupChange(hours.value))),
  );
  if (followup !== 0)
    actions.append(desk.deskBtn(staffTexts.clearFollowup, () => desk.change(followupChange(0)), 'link'));
  return [
    eyebrow(k, staffTexts.teamFollowup),
    node('p', 'qdBlank', followup !== 0 ? `${staffTexts.due}${deskDate(followup)}` : staffTexts.noFollowup),
    actions,
  ];
}

function moderation(k, desk, t) {
  const { node, wrap } = k;
  const box = wrap('qdEditor qdModeration');
  const customer = num(t.customer);
  box.append(
    wrap(
      'qdBetween',
      node('h3', '', playerNumber(customer)),
      desk.deskBtn(staffTexts.viewHistory, () => desk.setView('all', { customer }), 'link'),
    ),
  );
  const reference = num(t.reference);
  if (reference !== 0)
    box.append(
      desk.deskBtn(`${staffTexts.allCasesForGame}${reference}`, () => desk.setView('all', { reference }), 'link'),
    );
  if (pausedNow(t.paused, desk.now()))
    box.append(node('p', 'qdNotice', `${staffTexts.pausedUntil}${deskDate(t.paused)}`));
  const linked = num(t.linked);
  if (linked !== 0) box.append(desk.deskBtn(`${staffTexts.openOriginal}${linked}`, () => desk.openTicket(linked)));
  if (!desk.isLead()) {
    box.append(
      node('p', 'qdBlank', staffTexts.escalateHint),
      wrap(
        'qdActions',
        desk.deskBtn(staffTexts.escalate, () => desk.change(stateChange('Escalated'))),
      ),
    );
    return box;
  }
  box.append(...decisionForm(k, desk, t));
  return box;
}

// The lead's decision on the player: the action, its reason, and the confirmation it needs.
function decisionForm(k, desk, t) {
  const { node, wrap, select } = k;
  const locked = flag(t.locked);
  const original = node('input');
  original.maxLength = LIMITS.original;
  original.placeholder = staffTexts.originalPlaceholder;
  const originalField = desk.labelled(staffTexts.originalTicket, original);
  const duration = select(
    staffTexts.duration,
    PAUSE_DAYS.map((n) => [String(n), staffTexts.durations[n]]),
    '1',
    () => {},
  );
  const durationField = desk.labelled(staffTexts.duration, duration);
  const reason = node('textarea');
  reason.maxLength = LIMITS.reason;
  reason.placeholder = staffTexts.reasonPlaceholder;
  const hint = node('p', 'qdBlank');
  const confirm = node('input');
  confirm.type = 'checkbox';
  confirm.setAttribute('aria-label', staffTexts.confirmLabel);
  const check = node('label', 'qdCheck');
  check.append(confirm, node('span', '', staffTexts.confirm));
  const entries = DECISIONS.map(([entry]) => [entry, decisionLabel(entry, locked)]);
  const action = desk.deskSelect(staffTexts.moderationAction, entries, 'warning', () => {
    confirm.checked = false;
    reason.value = '';
    shape();
  });
  function shape() {
    originalField.hidden = action.value !== 'duplicate';
    durationField.hidden = action.value !== 'pause';
    hint.textContent = PUBLIC_DECISIONS.has(action.value) ? staffTexts.publicHint : staffTexts.privateHint;
  }
  shape();
  const apply = desk.deskBtn(
    staffTexts.applyDecision,
    () =>
      desk.change(
        decisionChange(action.value, {
          reason: reason.value,
          confirmed: confirm.checked,
          original: original.value,
          days: duration.value,
        }),
      ),
    'danger',
  );
  return [
    desk.labelled(staffTexts.moderationAction, action),
    originalField,
    durationField,
    desk.labelled(staffTexts.reason, reason),
    hint,
    check,
    wrap('qdEnd', apply),
  ];
}

async function workload(k, desk) {
  const { node, wrap } = k;
  const answer = await desk.deskRequest(workloadPayload());
  const list = desk.s.list;
  let group = 'assignee';
  const rows = wrap('qdBreakdown');
  const nameOf = (bucket) => (group === 'assignee' ? memberLabel(list, bucket) : String(bucket ?? ''));
  function draw() {
    const items = (Array.isArray(answer[group]) ? answer[group] : []).filter((x) => x && typeof x === 'object');
    if (!items.length) {
      rows.replaceChildren(node('p', 'qdBlank', staffTexts.noActive));
      return;
    }
    const scale = Math.max(1, num(items[0].total));
    rows.replaceChildren(
      ...items.map((item) => {
        const name = nameOf(item.bucket);
        const total = num(item.total);
        const extra = group === 'assignee' ? { assigned: num(item.bucket) } : { [group]: String(item.bucket ?? '') };
        const row = desk.deskBtn('', () => desk.setView('active', extra));
        row.classList.add('qdLoad');
        const bar = node('progress');
        bar.max = scale;
        bar.value = total;
        bar.setAttribute('aria-label', `${name} · ${total}${staffTexts.active}`);
        row.append(
          wrap('qdBetween', node('strong', '', name), node('span', '', `${total}${staffTexts.active}`)),
          bar,
          node('small', '', `${staffTexts.loadLine(num(item.awaiting), num(item.urgent))}${deskDate(item.oldest)}`),
        );
        return row;
      }),
    );
  }
  const chooser = desk.deskSelect(staffTexts.groupBy, staffTexts.groups, group, (v) => {
    group = v;
    draw();
  });
  draw();
  desk.showEditor(
    staffTexts.workload,
    node('p', 'qdBlank', staffTexts.workloadText),
    desk.labelled(staffTexts.groupBy, chooser),
    rows,
  );
}

function savedReplies(k, desk) {
  const { node, wrap } = k;
  const items = templatesOf(desk.s.list);
  const save = (payload) => desk.finishSave(desk.deskRequest(payload), supportTexts.repliesUpdated);
  const lines = items.map((item, i) =>
    wrap(
      'qdBetween qdSaved',
      node('span', '', item.title),
      desk.deskBtn(staffTexts.remove, () => save(removeTemplate(items, i)), 'link'),
    ),
  );
  const title = node('input');
  title.maxLength = LIMITS.templateTitle;
  title.placeholder = staffTexts.titlePlaceholder;
  const body = node('textarea');
  body.maxLength = LIMITS.templateBody;
  body.placeholder = staffTexts.replyBodyPlaceholder;
  desk.showEditor(
    staffTexts.savedReplies,
    node('p', 'qdBlank', staffTexts.savedText),
    ...lines,
    desk.labelled(staffTexts.title, title),
    desk.labelled(staffTexts.replyField, body),
    wrap(
      'qdEnd',
      desk.deskBtn(
        staffTexts.saveReply,
        () => {
          const made = addTemplate(items, title.value, body.value);
          if (made.error) desk.fail(made.error);
          return save(made.payload);
        },
        'primary',
      ),
    ),
  );
}

function noticeEditor(k, desk) {
  const { node, wrap } = k;
  const list = desk.s.list;
  const area = node('textarea');
  area.maxLength = LIMITS.notice;
  area.placeholder = staffTexts.announcement;
  area.setAttribute('aria-label', staffTexts.announcement);
  area.value = typeof list.announcement === 'string' ? list.announcement : '';
  desk.showEditor(
    staffTexts.announcement,
    node('p', 'qdBlank', staffTexts.announcementText),
    area,
    wrap(
      'qdEnd',
      desk.deskBtn(
        staffTexts.publish,
        () => desk.finishSave(desk.deskRequest(noticePayload(area.value)), supportTexts.noticeUpdated),
        'primary',
      ),
    ),
  );
}
