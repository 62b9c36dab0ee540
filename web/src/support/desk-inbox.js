// The desk's header with its figures, the filter bar, the inbox of tickets and the welcome pane.
import { deskTexts } from './desk-texts.js';
import {
  LIMITS,
  num,
  flag,
  shownText,
  shownNotice,
  deskDate,
  deskAge,
  viewsFor,
  figuresFor,
  stat,
  rowsOf,
  choices,
  unreadFor,
  followupDue,
  pausedNow,
  chips,
  dropChip,
  withKey,
  flipOldest,
  turnPage,
} from './rules.js';
import { failureText } from '../base/kit.js';

const SVG = 'http://www.w3.org/2000/svg';
const LOGO = ['M10 2h30l-5 12-13 6 9 14H20L11 17l16-7H6z', 'M8 19 15 32 14 34H1z'];

export function staffBadge({ node }) {
  const mark = node('span', 'qdVerified', '✓');
  mark.title = deskTexts.verified;
  mark.setAttribute('aria-label', deskTexts.verified);
  const badge = node('span', 'qdStaff');
  badge.append(node('b', '', deskTexts.quarnStaff), mark);
  return badge;
}

function logo({ doc }) {
  const svg = doc.createElementNS(SVG, 'svg');
  svg.setAttribute('viewBox', '0 0 42 36');
  svg.setAttribute('aria-hidden', 'true');
  svg.setAttribute('class', 'qdLogo');
  for (const shape of LOGO) {
    const path = doc.createElementNS(SVG, 'path');
    path.setAttribute('d', shape);
    svg.append(path);
  }
  return svg;
}

export function pill(desk, stateText) {
  const text = shownText(stateText);
  const p = desk.kit.node('span', 'qdPill', text);
  // Cut with an ellipsis when long; the whole state stays readable here.
  p.title = text;
  if (desk.done(text)) p.classList.add('qdFixed');
  if (text === 'Escalated') p.classList.add('qdHot');
  return p;
}

// The header's buttons: the team's tools for staff (the lead's too), a new ticket for players.
function headerActions(desk, staff) {
  const { s, kit, staffSide, deskBtn } = desk;
  const actions = kit.wrap('qdActions');
  if (staff) {
    actions.append(
      staffBadge(kit),
      deskBtn(deskTexts.workload, () => staffSide.workload(desk)),
      deskBtn(deskTexts.savedReplies, () => staffSide.savedReplies(desk)),
    );
    if (desk.isLead()) {
      actions.append(
        deskBtn(deskTexts.notice, () => staffSide.noticeEditor(desk)),
        deskBtn(deskTexts.buildReview, () => {
          if (typeof desk.review !== 'function') return;
          Promise.resolve(desk.review()).catch((err) => {
            if (desk.isOpen()) desk.setAlert(failureText(err), true);
          });
        }),
      );
    }
  } else {
    actions.append(deskBtn(deskTexts.newTicketButton, () => desk.newTicket(), 'primary'));
  }
  actions.append(deskBtn(deskTexts.refresh, () => desk.reloadInbox(s.ticket ? s.ticket.id : 0)));
  return actions;
}

export function drawHeader(desk) {
  const { s, kit, parts } = desk;
  const { node, wrap } = kit;
  const staff = desk.isStaff();
  const stack = wrap(
    'qdStack',
    node('span', 'qdEyebrow', staff ? deskTexts.eyebrowStaff : deskTexts.eyebrowPlayer),
    node('h2', '', staff ? deskTexts.headingStaff : deskTexts.headingPlayer),
  );
  const actions = headerActions(desk, staff);
  parts.header.replaceChildren(wrap('qdBrand', logo(kit), stack), actions);
  parts.metrics.replaceChildren(
    ...figuresFor(staff).map((f) => {
      const b = desk.deskBtn('', () => {
        s.filter = f.filter;
        s.query = '';
        return desk.reloadInbox();
      });
      b.classList.add('qdMetric');
      b.dataset.figure = f.key;
      b.append(node('small', '', f.label), node('strong', '', stat(s.list, f.key)));
      return b;
    }),
  );
}

export function drawFilters(desk) {
  const { s, kit, deskBtn, deskSelect, setFilter } = desk;
  const { node, wrap } = kit;
  const list = s.list;
  const f = s.filter;
  const staff = desk.isStaff();
  const chooser = (label, key, listKey) =>
    deskSelect(label, [['', label], ...choices(list, listKey)], shownText(f[key]), (v) =>
      setFilter(withKey(f, key, v)),
    );
  const selects = wrap(
    'qdFilters',
    deskSelect(deskTexts.queue, viewsFor(staff), String(f.view), (v) => setFilter(withKey(f, 'view', v))),
    chooser(deskTexts.allStatuses, 'state', 'states'),
    chooser(deskTexts.allCategories, 'category', 'categories'),
    chooser(deskTexts.allPlatforms, 'platform', 'platforms'),
  );
  if (staff) selects.append(chooser(deskTexts.allPriorities, 'urgency', 'priorities'));
  selects.append(
    deskBtn(f.oldest ? deskTexts.oldestFirst : deskTexts.newestFirst, () => setFilter(flipOldest(f))),
    deskBtn(deskTexts.clear, () => desk.setView('all'), 'link'),
  );
  const { top } = desk.parts;
  top.replaceChildren(selects);
  const shown = chips(f, list);
  if (shown.length) {
    const row = wrap('qdChips');
    for (const chip of shown) {
      const b = deskBtn(chip.text, () => setFilter(dropChip(s.filter, chip.key)), 'link');
      b.dataset.chip = chip.key;
      row.append(b);
    }
    top.append(row);
  }
  if (typeof list.announcement === 'string' && list.announcement !== '')
    top.append(node('p', 'qdNotice', shownNotice(list.announcement)));
  if (!staff && pausedNow(list.paused, desk.now())) {
    top.append(node('p', 'qdNotice', `${deskTexts.pausedUntil}${deskDate(list.paused)}${deskTexts.pausedAppeal}`));
  }
}

function searchInput(desk) {
  const { s } = desk;
  const input = desk.kit.node('input');
  input.type = 'search';
  input.maxLength = LIMITS.query;
  input.placeholder = deskTexts.searchPlaceholder;
  input.setAttribute('aria-label', deskTexts.searchPlaceholder);
  input.value = s.query;
  const search = () => {
    s.query = input.value.trim();
    s.filter = { ...s.filter, page: 0 };
    return desk.reloadInbox();
  };
  input.addEventListener('keydown', (e) => {
    if (e.key !== 'Enter') return;
    e.preventDefault();
    desk.runDeskAction(search);
  });
  return { input, search };
}

export function drawInbox(desk) {
  const { s, kit, deskBtn, setFilter } = desk;
  const { node, wrap } = kit;
  const staff = desk.isStaff();
  const { input, search } = searchInput(desk);
  const rows = wrap('qdRows');
  const openId = s.ticket ? num(s.ticket.id) : null;
  for (const item of rowsOf(s.list)) rows.append(inboxRow(desk, item, staff, openId));
  if (!rows.childElementCount) rows.append(node('p', 'qdBlank', deskTexts.noTickets));
  const page = num(s.filter.page);
  const prev = deskBtn(deskTexts.previous, () => setFilter(turnPage(s.filter, -1)));
  prev.disabled = page <= 0;
  const next = deskBtn(deskTexts.next, () => setFilter(turnPage(s.filter, 1)));
  next.disabled = s.list.more !== true;
  desk.parts.inbox.replaceChildren(
    wrap('qdSearch', input, deskBtn(deskTexts.find, search)),
    rows,
    wrap('qdPager', prev, node('span', '', `${deskTexts.page}${page + 1}`), next),
  );
}

function inboxRow(desk, item, staff, openId) {
  const { node, wrap } = desk.kit;
  const unread = unreadFor(item, staff);
  const row = desk.deskBtn('', () => desk.openTicket(item.id, 'Conversation'));
  row.classList.add('qdRow');
  row.dataset.ticket = shownText(item.id);
  row.setAttribute('aria-pressed', String(openId !== null && num(item.id) === openId));
  const mark = `#${shownText(item.id)}${unread ? deskTexts.newMark : ''}${flag(item.pinned) ? deskTexts.pinnedMark : ''}`;
  const urgent = item.urgency === deskTexts.urgent;
  row.append(
    wrap('qdBetween', node('span', unread ? 'qdNew' : '', mark), node('small', '', deskAge(item.touched, desk.now()))),
    node('strong', '', shownText(item.subject)),
    wrap(
      'qdBetween',
      pill(desk, item.state),
      node('small', urgent ? 'qdDangerText' : '', urgent ? deskTexts.urgent : shownText(item.category)),
    ),
  );
  if (staff && num(item.followup) !== 0) {
    const due = followupDue(item.followup, desk.now());
    row.append(node('small', due ? 'qdDangerText' : '', `${deskTexts.followupPrefix}${deskDate(item.followup)}`));
  }
  return row;
}

export function welcome(desk) {
  const { node, wrap } = desk.kit;
  const mark = node('span', 'qdLargeIcon', '?');
  mark.setAttribute('aria-hidden', 'true');
  desk.parts.detail.replaceChildren(
    wrap(
      'qdEmpty',
      mark,
      node('h3', '', rowsOf(desk.s.list).length ? deskTexts.selectTicket : deskTexts.howCanWeHelp),
      node('p', 'qdBlank', deskTexts.welcomeText),
      desk.deskBtn(deskTexts.createTicket, () => desk.newTicket(), 'primary'),
    ),
  );
}
