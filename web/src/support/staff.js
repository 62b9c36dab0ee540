// The support desk as the team's workspace: the shift overview, the ticket's tabs (conversation
// with public replies and private notes, triage, moderation, activity log), the workload
// breakdown, saved replies and the announcement. Everything runs inside the desk, through its
// guard, its requests, its editor pane and its change-and-reload; nothing here keeps state.
import { SS } from './staff-texts.js';
import { ST } from './texts.js';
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

export function createStaff({ node, wrap, select }) {
  const eyebrow = (text) => node('span', 'qdEyebrow', text);

  function overview(desk) {
    const list = desk.s.list;
    const cards = SS.cards.map(([view, key, title, hint]) => {
      const card = desk.deskBtn('', () => desk.setView(view));
      card.classList.add('qdCard');
      card.dataset.view = view;
      card.append(node('strong', '', stat(list, key)), node('span', '', title), node('small', '', hint));
      return card;
    });
    return wrap(
      'qdOverview',
      eyebrow(SS.overviewEyebrow),
      node('h3', '', SS.overviewHeading),
      wrap('qdCards', ...cards),
      wrap(
        'qdActions',
        desk.deskBtn(SS.myCases, () => desk.setView('mine'), 'primary'),
        desk.deskBtn(SS.unassigned, () => desk.setView('unassigned')),
        desk.deskBtn(SS.reports, () => desk.setView('reports')),
        desk.deskBtn(SS.allFollowups, () => desk.setView('scheduled')),
      ),
    );
  }

  // The tab row and the chosen tab of the open ticket; a tab is drawn from what the desk holds.
  function ticket(desk) {
    const { ui } = desk;
    const t = desk.s.ticket;
    const tabs = wrap(
      'qdTabs',
      ...SS.tabs.map((name) => {
        const b = desk.deskBtn(name, () => {
          ui.tab = name;
          desk.drawTicket();
        });
        b.setAttribute('aria-pressed', String(ui.tab === name));
        return b;
      }),
    );
    if (ui.tab === 'Triage') return [tabs, triage(desk, t)];
    if (ui.tab === 'Moderation') return [tabs, moderation(desk, t)];
    if (ui.tab === 'Activity log') {
      const log = desk.thread([...t.messages].reverse());
      log.classList.add('qdLog');
      return [tabs, log];
    }
    return [tabs, desk.thread(conversationOf(t.messages)), composer(desk, t)];
  }

  function composer(desk, t) {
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
      SS.messageType,
      [
        ['reply', SS.publicReply],
        ['note', SS.privateNote],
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
    const after = select(SS.afterReplying, AFTER_REPLY_STATES, AFTER_REPLY_STATES[0], () => {});
    const saved = desk.deskSelect(
      SS.insertSaved,
      [['', SS.savedReplies], ...templates.map((x, i) => [String(i), x.title])],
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
      const hint = note ? SS.notePlaceholder : SS.replyPlaceholder;
      area.placeholder = hint;
      area.setAttribute('aria-label', hint);
      area.classList.toggle('qdPrivate', note);
      type.classList.toggle('qdPrivate', note);
      after.hidden = note;
      saved.hidden = note;
      send.textContent = note ? SS.saveNote : SS.reply;
    }
    shape();
    return wrap('qdComposer', wrap('qdFields', type, after, saved), area, wrap('qdEnd', send));
  }

  function triage(desk, t) {
    const list = desk.s.list;
    const assignee = select(SS.assignedTo, assigneeChoices(list, t.assignee), String(num(t.assignee)), () => {});
    const priority = select(SS.priority, choices(list, 'priorities'), shownText(t.urgency), () => {});
    const category = select(SS.category, choices(list, 'categories'), shownText(t.category), () => {});
    const platform = select(SS.platform, choices(list, 'platforms'), shownText(t.platform), () => {});
    const statuses = STATUS_STATES.filter((st) => st !== t.state).map((st) => {
      const b = desk.deskBtn(SS.statusLabels[st] || st, () => desk.change(stateChange(st)), st === 'Fixed' ? 'primary' : '');
      b.dataset.state = st;
      return b;
    });
    const box = wrap(
      'qdEditor qdTriage',
      wrap(
        'qdFields',
        desk.labelled(SS.assignedTo, assignee),
        desk.labelled(SS.priority, priority),
        desk.labelled(SS.category, category),
        desk.labelled(SS.platform, platform),
      ),
      wrap(
        'qdActions',
        desk.deskBtn(
          SS.saveChanges,
          () =>
            desk.change(
              triageChange({ assignee: assignee.value, urgency: priority.value, category: category.value, platform: platform.value }),
            ),
          'primary',
        ),
        desk.deskBtn(SS.assignToMe, () => desk.change(assignToMe(list))),
        desk.deskBtn(flag(t.pinned) ? SS.unpin : SS.pin, () => desk.change(pinChange())),
      ),
      eyebrow(SS.changeStatus),
      wrap('qdActions', ...statuses),
      node('p', 'qdBlank', SS.statusNote),
    );
    if (desk.done(t.state)) return box;
    const followup = num(t.followup);
    const hours = select(
      SS.checkBackIn,
      FOLLOWUP_HOURS.map((h) => [String(h), SS.followupHours[h]]),
      '24',
      () => {},
    );
    const actions = wrap(
      'qdActions',
      desk.labelled(SS.checkBackIn, hours),
      desk.deskBtn(SS.setFollowup, () => desk.change(followupChange(hours.value))),
    );
    if (followup !== 0) actions.append(desk.deskBtn(SS.clearFollowup, () => desk.change(followupChange(0)), 'link'));
    box.append(
      eyebrow(SS.teamFollowup),
      node('p', 'qdBlank', followup !== 0 ? `${SS.due}${deskDate(followup)}` : SS.noFollowup),
      actions,
    );
    return box;
  }

  function moderation(desk, t) {
    const box = wrap('qdEditor qdModeration');
    const customer = num(t.customer);
    box.append(
      wrap(
        'qdBetween',
        node('h3', '', playerNumber(customer)),
        desk.deskBtn(SS.viewHistory, () => desk.setView('all', { customer }), 'link'),
      ),
    );
    const reference = num(t.reference);
    if (reference !== 0) box.append(desk.deskBtn(`${SS.allCasesForGame}${reference}`, () => desk.setView('all', { reference }), 'link'));
    if (pausedNow(t.paused, desk.now())) box.append(node('p', 'qdNotice', `${SS.pausedUntil}${deskDate(t.paused)}`));
    const linked = num(t.linked);
    if (linked !== 0) box.append(desk.deskBtn(`${SS.openOriginal}${linked}`, () => desk.openTicket(linked)));
    if (!desk.isLead()) {
      box.append(
        node('p', 'qdBlank', SS.escalateHint),
        wrap('qdActions', desk.deskBtn(SS.escalate, () => desk.change(stateChange('Escalated')))),
      );
      return box;
    }
    const locked = flag(t.locked);
    const original = node('input');
    original.maxLength = LIMITS.original;
    original.placeholder = SS.originalPlaceholder;
    const originalField = desk.labelled(SS.originalTicket, original);
    const duration = select(
      SS.duration,
      PAUSE_DAYS.map((n) => [String(n), SS.durations[n]]),
      '1',
      () => {},
    );
    const durationField = desk.labelled(SS.duration, duration);
    const reason = node('textarea');
    reason.maxLength = LIMITS.reason;
    reason.placeholder = SS.reasonPlaceholder;
    const hint = node('p', 'qdBlank');
    const confirm = node('input');
    confirm.type = 'checkbox';
    confirm.setAttribute('aria-label', SS.confirmLabel);
    const check = node('label', 'qdCheck');
    check.append(confirm, node('span', '', SS.confirm));
    const entries = DECISIONS.map(([entry]) => [entry, decisionLabel(entry, locked)]);
    const action = desk.deskSelect(SS.moderationAction, entries, 'warning', () => {
      confirm.checked = false;
      reason.value = '';
      shape();
    });
    function shape() {
      originalField.hidden = action.value !== 'duplicate';
      durationField.hidden = action.value !== 'pause';
      hint.textContent = PUBLIC_DECISIONS.has(action.value) ? SS.publicHint : SS.privateHint;
    }
    shape();
    const apply = desk.deskBtn(
      SS.applyDecision,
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
    box.append(
      desk.labelled(SS.moderationAction, action),
      originalField,
      durationField,
      desk.labelled(SS.reason, reason),
      hint,
      check,
      wrap('qdEnd', apply),
    );
    return box;
  }

  async function workload(desk) {
    const answer = await desk.deskRequest(workloadPayload());
    const list = desk.s.list;
    let group = 'assignee';
    const rows = wrap('qdBreakdown');
    const nameOf = (bucket) => (group === 'assignee' ? memberLabel(list, bucket) : String(bucket ?? ''));
    function draw() {
      const items = (Array.isArray(answer[group]) ? answer[group] : []).filter((x) => x && typeof x === 'object');
      if (!items.length) {
        rows.replaceChildren(node('p', 'qdBlank', SS.noActive));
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
          bar.setAttribute('aria-label', `${name} · ${total}${SS.active}`);
          row.append(
            wrap('qdBetween', node('strong', '', name), node('span', '', `${total}${SS.active}`)),
            bar,
            node('small', '', `${SS.loadLine(num(item.awaiting), num(item.urgent))}${deskDate(item.oldest)}`),
          );
          return row;
        }),
      );
    }
    const chooser = desk.deskSelect(SS.groupBy, SS.groups, group, (v) => {
      group = v;
      draw();
    });
    draw();
    desk.showEditor(SS.workload, node('p', 'qdBlank', SS.workloadText), desk.labelled(SS.groupBy, chooser), rows);
  }

  function savedReplies(desk) {
    const items = templatesOf(desk.s.list);
    const save = (payload) => desk.finishSave(desk.deskRequest(payload), ST.repliesUpdated);
    const lines = items.map((item, i) =>
      wrap(
        'qdBetween qdSaved',
        node('span', '', item.title),
        desk.deskBtn(SS.remove, () => save(removeTemplate(items, i)), 'link'),
      ),
    );
    const title = node('input');
    title.maxLength = LIMITS.templateTitle;
    title.placeholder = SS.titlePlaceholder;
    const body = node('textarea');
    body.maxLength = LIMITS.templateBody;
    body.placeholder = SS.replyBodyPlaceholder;
    desk.showEditor(
      SS.savedReplies,
      node('p', 'qdBlank', SS.savedText),
      ...lines,
      desk.labelled(SS.title, title),
      desk.labelled(SS.replyField, body),
      wrap(
        'qdEnd',
        desk.deskBtn(
          SS.saveReply,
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

  function noticeEditor(desk) {
    const list = desk.s.list;
    const area = node('textarea');
    area.maxLength = LIMITS.notice;
    area.placeholder = SS.announcement;
    area.setAttribute('aria-label', SS.announcement);
    area.value = typeof list.announcement === 'string' ? list.announcement : '';
    desk.showEditor(
      SS.announcement,
      node('p', 'qdBlank', SS.announcementText),
      area,
      wrap(
        'qdEnd',
        desk.deskBtn(SS.publish, () => desk.finishSave(desk.deskRequest(noticePayload(area.value)), ST.noticeUpdated), 'primary'),
      ),
    );
  }

  return { overview, ticket, workload, savedReplies, noticeEditor };
}
