// The support desk: a player's private tickets with the store's support team, drawn in the modal
// dialog; for members of the team the same desk becomes their workspace (support-staff.js). It
// holds nothing beyond its element's life, keeps no timers and runs one action at a time.
import { deskTexts } from './desk-texts.js';
import { supportTexts } from './texts.js';
import {
  LIMITS,
  openReference,
  num,
  flag,
  playerNumber,
  shownText,
  shownNotice,
  deskDate,
  deskAge,
  viewsFor,
  figuresFor,
  stat,
  rowsOf,
  roleOf,
  choices,
  conversationOf,
  isDone,
  unreadFor,
  followupDue,
  pausedNow,
  memberLabel,
  chips,
  dropChip,
  freshFilter,
  withKey,
  flipOldest,
  turnPage,
  playerReply,
  closeChange,
  reopenChange,
  createTicket,
  ticketDefaults,
  savedText,
  writtenId,
} from './rules.js';
import { supportRequest, createDeskRequests, deskPanelRequests } from './requests.js';
import { createStaff } from './staff.js';
import { failureText } from '../base/kit.js';

const SVG = 'http://www.w3.org/2000/svg';
const LOGO = ['M10 2h30l-5 12-13 6 9 14H20L11 17l16-7H6z', 'M8 19 15 32 14 34H1z'];
// Message kinds the style sheet knows; any other is drawn as a status line.
const KINDS = new Set(['player', 'staff', 'warning', 'note', 'audit', 'status']);

const textOf = (err) => failureText(err);

export function createSupport({
  doc,
  node,
  wrap,
  btn,
  select,
  popup,
  panel,
  modal,
  notice,
  invoke,
  state,
  clock,
  accountDialog,
  drawStatus,
}) {
  const requests = deskPanelRequests(invoke);
  const staffSide = createStaff({ node, wrap, select });

  function openSupport(reference = 0, report = null) {
    if (!state.session.connected) {
      accountDialog(true);
      return;
    }
    popup('', 'quarnSupport');
    modal.setAttribute('aria-label', deskTexts.dialogLabel);
    const element = node('div', 'qdDesk');
    panel.append(element);
    const request = supportRequest({
      invoke,
      shown: () => element.isConnected,
      staffChanged: (staff) => {
        state.session.staff = staff;
        drawStatus();
      },
    });
    supportDesk(element, request, { reference, report, review });
  }

  // The store panel answers only when its window closes; the desk does not wait for that.
  async function review() {
    const answer = await requests.openReview();
    if (answer === 'focused') notice(deskTexts.focusedPanel);
  }

  function focusSearch() {
    const input = panel.querySelector('.qdSearch input');
    if (input) input.focus();
  }

  function supportDesk(element, request, options = {}) {
    // What the opener was handed: a game's id, and a player (and post) to report.
    const reference = openReference(options.reference);
    const about = options.report;
    const report = about && typeof about === 'object' && 'peer' in about ? about : null;
    // What only the drawing needs: the guard, the staff tab and the composer's message type.
    const ui = { busy: false, tab: 'Conversation', kind: 'reply', lastId: null };

    element.classList.add('qdDesk');
    const header = node('div', 'qdHeader');
    const alert = node('div', 'qdAlert');
    alert.setAttribute('role', 'status');
    alert.hidden = true;
    const metrics = wrap('qdMetrics');
    const top = wrap('qdTop');
    const inbox = node('aside', 'qdInbox');
    const detail = node('section', 'qdDetail');
    element.replaceChildren(header, alert, metrics, top, wrap('qdBody', inbox, detail));
    header.append(node('h2', '', deskTexts.support));
    detail.append(node('p', 'qdBlank', deskTexts.opening));

    const isOpen = () => element.contains(header) && element.isConnected;
    const requests = createDeskRequests({
      request,
      isOpen,
      emptied: () => {
        ui.lastId = null;
        for (const part of [header, metrics, top, inbox, detail]) part.replaceChildren();
      },
    });
    const s = requests.desk;
    const { deskRequest } = requests;
    const isStaff = () => roleOf(s.list).staff;
    const isLead = () => roleOf(s.list).lead;
    const done = (stateText) => isDone(s.list, stateText);
    const now = () => clock.now();

    function setAlert(text, error = false) {
      alert.textContent = text;
      alert.hidden = !text;
      alert.className = error ? 'qdAlert qdError' : 'qdAlert';
    }

    // A refused input: the text reaches the alert as the command's failures do.
    function fail(text) {
      throw text;
    }

    async function runDeskAction(action) {
      if (ui.busy) return;
      ui.busy = true;
      setAlert('');
      element.setAttribute('aria-busy', 'true');
      try {
        await action();
      } catch (err) {
        if (isOpen()) {
          setAlert(textOf(err), true);
          offerRetry();
        }
      } finally {
        ui.busy = false;
        element.removeAttribute('aria-busy');
      }
    }

    // Without a list answer there is nothing to work on but another try.
    function offerRetry() {
      if (s.list) return;
      detail.replaceChildren(
        wrap(
          'qdEmpty',
          node('h3', '', deskTexts.unavailable),
          deskBtn(deskTexts.tryAgain, () => reloadInbox(), 'primary'),
        ),
      );
    }

    // Every button of the desk runs through the one guard.
    function deskBtn(label, action, kind = '') {
      const cls = { primary: 'main qdPrimary', danger: 'danger qdDanger', link: 'link qdLink' }[kind] || '';
      return btn(label, () => runDeskAction(action), cls);
    }

    // And so does every selection change of a desk drop-down.
    function deskSelect(label, options, value, onChange) {
      return select(label, options, value, (v) => runDeskAction(() => onChange(v)));
    }

    // The filter replaced by one view on its first page, the query cleared.
    function setView(view, extra = {}) {
      s.filter = freshFilter(view, extra);
      s.query = '';
      return reloadInbox();
    }

    function setFilter(filter) {
      s.filter = filter;
      return reloadInbox();
    }

    async function reloadInbox(reopen = 0) {
      const round = await requests.loadList(() => {
        ui.lastId = null;
        detail.replaceChildren();
      });
      drawHeader();
      drawFilters();
      drawInbox();
      const target = round.reset ? 0 : num(reopen);
      if (target) await openTicket(target);
      else if (isStaff()) detail.replaceChildren(staffSide.overview(desk));
      else welcome();
    }

    function staffBadge() {
      const mark = node('span', 'qdVerified', '✓');
      mark.title = deskTexts.verified;
      mark.setAttribute('aria-label', deskTexts.verified);
      const badge = node('span', 'qdStaff');
      badge.append(node('b', '', deskTexts.quarnStaff), mark);
      return badge;
    }

    function logo() {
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

    function drawHeader() {
      const staff = isStaff();
      const stack = wrap(
        'qdStack',
        node('span', 'qdEyebrow', staff ? deskTexts.eyebrowStaff : deskTexts.eyebrowPlayer),
        node('h2', '', staff ? deskTexts.headingStaff : deskTexts.headingPlayer),
      );
      const actions = wrap('qdActions');
      if (staff) {
        actions.append(
          staffBadge(),
          deskBtn(deskTexts.workload, () => staffSide.workload(desk)),
          deskBtn(deskTexts.savedReplies, () => staffSide.savedReplies(desk)),
        );
        if (isLead()) {
          actions.append(
            deskBtn(deskTexts.notice, () => staffSide.noticeEditor(desk)),
            deskBtn(deskTexts.buildReview, () => {
              if (typeof options.review !== 'function') return;
              Promise.resolve(options.review()).catch((err) => {
                if (isOpen()) setAlert(textOf(err), true);
              });
            }),
          );
        }
      } else {
        actions.append(deskBtn(deskTexts.newTicketButton, () => newTicket(), 'primary'));
      }
      actions.append(deskBtn(deskTexts.refresh, () => reloadInbox(s.ticket ? s.ticket.id : 0)));
      header.replaceChildren(wrap('qdBrand', logo(), stack), actions);
      metrics.replaceChildren(
        ...figuresFor(staff).map((f) => {
          const b = deskBtn('', () => {
            s.filter = f.filter;
            s.query = '';
            return reloadInbox();
          });
          b.classList.add('qdMetric');
          b.dataset.figure = f.key;
          b.append(node('small', '', f.label), node('strong', '', stat(s.list, f.key)));
          return b;
        }),
      );
    }

    function drawFilters() {
      const list = s.list;
      const f = s.filter;
      const staff = isStaff();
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
        deskBtn(deskTexts.clear, () => setView('all'), 'link'),
      );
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
      if (!staff && pausedNow(list.paused, now())) {
        top.append(node('p', 'qdNotice', `${deskTexts.pausedUntil}${deskDate(list.paused)}${deskTexts.pausedAppeal}`));
      }
    }

    function drawInbox() {
      const staff = isStaff();
      const input = node('input');
      input.type = 'search';
      input.maxLength = LIMITS.query;
      input.placeholder = deskTexts.searchPlaceholder;
      input.setAttribute('aria-label', deskTexts.searchPlaceholder);
      input.value = s.query;
      const search = () => {
        s.query = input.value.trim();
        s.filter = { ...s.filter, page: 0 };
        return reloadInbox();
      };
      input.addEventListener('keydown', (e) => {
        if (e.key !== 'Enter') return;
        e.preventDefault();
        runDeskAction(search);
      });
      const rows = wrap('qdRows');
      const openId = s.ticket ? num(s.ticket.id) : null;
      for (const item of rowsOf(s.list)) rows.append(inboxRow(item, staff, openId));
      if (!rows.childElementCount) rows.append(node('p', 'qdBlank', deskTexts.noTickets));
      const page = num(s.filter.page);
      const prev = deskBtn(deskTexts.previous, () => setFilter(turnPage(s.filter, -1)));
      prev.disabled = page <= 0;
      const next = deskBtn(deskTexts.next, () => setFilter(turnPage(s.filter, 1)));
      next.disabled = s.list.more !== true;
      inbox.replaceChildren(
        wrap('qdSearch', input, deskBtn(deskTexts.find, search)),
        rows,
        wrap('qdPager', prev, node('span', '', `${deskTexts.page}${page + 1}`), next),
      );
    }

    function inboxRow(item, staff, openId) {
      const unread = unreadFor(item, staff);
      const row = deskBtn('', () => openTicket(item.id, 'Conversation'));
      row.classList.add('qdRow');
      row.dataset.ticket = shownText(item.id);
      row.setAttribute('aria-pressed', String(openId !== null && num(item.id) === openId));
      const mark = `#${shownText(item.id)}${unread ? deskTexts.newMark : ''}${flag(item.pinned) ? deskTexts.pinnedMark : ''}`;
      const urgent = item.urgency === deskTexts.urgent;
      row.append(
        wrap('qdBetween', node('span', unread ? 'qdNew' : '', mark), node('small', '', deskAge(item.touched, now()))),
        node('strong', '', shownText(item.subject)),
        wrap(
          'qdBetween',
          pill(item.state),
          node('small', urgent ? 'qdDangerText' : '', urgent ? deskTexts.urgent : shownText(item.category)),
        ),
      );
      if (staff && num(item.followup) !== 0) {
        const due = followupDue(item.followup, now());
        row.append(node('small', due ? 'qdDangerText' : '', `${deskTexts.followupPrefix}${deskDate(item.followup)}`));
      }
      return row;
    }

    function pill(stateText) {
      const text = shownText(stateText);
      const p = node('span', 'qdPill', text);
      // Cut with an ellipsis when long; the whole state stays readable here.
      p.title = text;
      if (done(text)) p.classList.add('qdFixed');
      if (text === 'Escalated') p.classList.add('qdHot');
      return p;
    }

    function welcome() {
      const mark = node('span', 'qdLargeIcon', '?');
      mark.setAttribute('aria-hidden', 'true');
      detail.replaceChildren(
        wrap(
          'qdEmpty',
          mark,
          node('h3', '', rowsOf(s.list).length ? deskTexts.selectTicket : deskTexts.howCanWeHelp),
          node('p', 'qdBlank', deskTexts.welcomeText),
          deskBtn(deskTexts.createTicket, () => newTicket(), 'primary'),
        ),
      );
    }

    async function openTicket(id, tab = 'Conversation') {
      s.ticket = null;
      detail.replaceChildren(node('p', 'qdBlank', deskTexts.openingConversation));
      let opened;
      try {
        opened = await requests.loadTicket(id);
      } catch (err) {
        if (isOpen()) detail.replaceChildren(node('p', 'qdBlank', deskTexts.conversationUnavailable));
        throw err;
      }
      const ticket = opened.ticket;
      if (!Array.isArray(ticket.messages)) ticket.messages = [];
      // The message type stays while the same ticket is redrawn after a write.
      if (ui.lastId !== num(ticket.id)) ui.kind = 'reply';
      ui.lastId = num(ticket.id);
      ui.tab = tab;
      if (opened.marked) drawHeader();
      const rows = inbox.querySelector('.qdRows');
      const scroll = rows ? rows.scrollTop : 0;
      drawInbox();
      inbox.querySelector('.qdRows').scrollTop = scroll;
      drawTicket();
    }

    function titleBlock(t) {
      const parts = [t.category, t.platform, num(t.reference) !== 0 ? supportTexts.gameChip(num(t.reference)) : ''];
      if (isStaff()) parts.push(t.urgency, memberLabel(s.list, t.assignee));
      const line = parts
        .map(shownText)
        .filter((p) => p !== '')
        .join(' · ');
      const eyebrow = `${deskTexts.ticketEyebrow}${shownText(t.id)}${flag(t.locked) ? deskTexts.lockedMark : ''}`;
      return wrap(
        'qdTicketTitle',
        wrap('qdBetween', node('span', 'qdEyebrow', eyebrow), pill(t.state)),
        node('h3', '', shownText(t.subject)),
        node('p', 'qdBlank', line),
      );
    }

    function drawTicket() {
      const t = s.ticket;
      if (!t) return;
      const parts = [titleBlock(t)];
      if (isStaff()) parts.push(...staffSide.ticket(desk));
      else parts.push(thread(conversationOf(t.messages)), playerComposer(t));
      detail.replaceChildren(...parts);
      const shown = detail.querySelector('.qdThread:not(.qdLog)');
      if (shown) shown.scrollTop = shown.scrollHeight;
    }

    function author(m) {
      if (m.kind === 'player') return node('span', '', isStaff() ? playerNumber(s.ticket.customer) : deskTexts.you);
      if (m.kind === 'staff' || m.kind === 'warning') return staffBadge();
      if (m.kind === 'note') return node('span', '', deskTexts.privateNote);
      if (m.kind === 'audit') return node('span', '', deskTexts.staffActivity);
      return node('span', '', deskTexts.status);
    }

    function message(m) {
      const kind = KINDS.has(m.kind) ? m.kind : 'status';
      const when = `${deskDate(m.time)}${isStaff() ? `${deskTexts.actorPrefix}${shownText(m.actor)}` : ''}`;
      return wrap(
        `qdMessage qd-${kind}`,
        wrap('qdBetween', author(m), node('small', '', when)),
        node('p', '', shownText(m.body)),
      );
    }

    function thread(messages) {
      return wrap('qdThread', ...messages.filter((m) => m && typeof m === 'object').map(message));
    }

    // Ctrl+Enter (or the command key with Enter) presses the composer's main button.
    function sendKeys(area, button) {
      area.addEventListener('keydown', (e) => {
        if (e.key === 'Enter' && (e.ctrlKey || e.metaKey)) {
          e.preventDefault();
          button.click();
        }
      });
    }

    // A change the rules built, or their refusal.
    function change(made) {
      if (made.error) fail(made.error);
      return applyChange(made.action, made.extra, made.success);
    }

    function playerComposer(t) {
      if (flag(t.locked)) return wrap('qdComposer', node('p', 'qdBlank', deskTexts.lockedText));
      if (done(t.state)) {
        return wrap(
          'qdComposer',
          wrap(
            'qdEnd',
            deskBtn(deskTexts.reopenTicket, () => change(reopenChange()), 'primary'),
          ),
        );
      }
      const id = t.id;
      const area = node('textarea');
      area.maxLength = LIMITS.body;
      area.placeholder = deskTexts.writeReply;
      area.setAttribute('aria-label', deskTexts.writeReply);
      area.value = s.drafts.get(id, 'reply');
      area.addEventListener('input', () => s.drafts.set(id, 'reply', area.value));
      const send = deskBtn(deskTexts.sendReply, () => change(playerReply(area.value)), 'primary');
      sendKeys(area, send);
      return wrap(
        'qdComposer',
        area,
        wrap(
          'qdEnd',
          deskBtn(deskTexts.closeTicket, () => change(closeChange()), 'link'),
          send,
        ),
      );
    }

    function applyChange(action, extra = {}, text = supportTexts.ticketUpdated) {
      return finishSave(requests.sendChange(action, extra), text);
    }

    async function finishSave(pending, text) {
      const answer = await pending;
      try {
        await reloadInbox(writtenId(answer));
      } catch {
        if (isOpen()) {
          setAlert(deskTexts.savedRefresh, true);
          offerRetry();
        }
        return;
      }
      const shown = savedText(text, answer);
      setAlert(shown.text, shown.error);
    }

    function showEditor(title, ...content) {
      s.ticket = null;
      drawInbox();
      detail.replaceChildren(
        wrap(
          'qdEditor',
          wrap(
            'qdBetween',
            node('h3', '', title),
            deskBtn(deskTexts.cancel, () => reloadInbox(), 'link'),
          ),
          ...content,
        ),
      );
      detail.scrollTop = 0;
    }

    // A labelled field: the label names its control for assistive technology too.
    function labelled(text, control) {
      const label = node('label', 'qdField');
      label.append(node('span', '', text), control);
      return label;
    }

    function newTicket() {
      const list = s.list;
      const start = ticketDefaults(list, { reference, report, nowMs: now() });
      const subject = node('input');
      subject.maxLength = LIMITS.subject;
      subject.placeholder = deskTexts.shortSummary;
      subject.value = start.subject;
      const first = (key) => (choices(list, key)[0] || [''])[0];
      const category = select(
        deskTexts.category,
        choices(list, 'categories'),
        start.category || first('categories'),
        () => {},
      );
      const platform = select(
        deskTexts.platform,
        choices(list, 'platforms'),
        start.platform || first('platforms'),
        () => {},
      );
      const game = node('input');
      game.maxLength = LIMITS.gameId;
      game.inputMode = 'numeric';
      game.placeholder = deskTexts.gameIdPlaceholder;
      game.value = start.game;
      const body = node('textarea');
      body.maxLength = LIMITS.body;
      body.placeholder = deskTexts.messagePlaceholder;
      const send = deskBtn(
        deskTexts.sendTicket,
        () => {
          const made = createTicket({
            subject: subject.value,
            category: category.value,
            platform: platform.value,
            game: game.value,
            body: body.value,
          });
          if (made.error) fail(made.error);
          s.filter = freshFilter();
          s.query = '';
          return finishSave(deskRequest(made.payload), made.success);
        },
        'primary',
      );
      sendKeys(body, send);
      showEditor(
        deskTexts.newTicket,
        labelled(deskTexts.subject, subject),
        wrap('qdFields', labelled(deskTexts.category, category), labelled(deskTexts.platform, platform)),
        labelled(deskTexts.gameId, game),
        labelled(deskTexts.message, body),
        node('p', 'qdBlank', deskTexts.neverShare),
        wrap('qdEnd', send),
      );
      subject.focus();
    }

    // What the staff workspace works with: the held state, the drawing state and the desk's own
    // operations.
    const desk = {
      s,
      ui,
      isStaff,
      isLead,
      done,
      now,
      fail,
      change,
      deskRequest,
      runDeskAction,
      reloadInbox,
      openTicket,
      applyChange,
      finishSave,
      showEditor,
      drawTicket,
      setView,
      deskBtn,
      deskSelect,
      labelled,
      thread,
      sendKeys,
    };

    runDeskAction(async () => {
      if (reference) s.filter = { ...s.filter, reference };
      await reloadInbox();
      if ((reference || report) && !isStaff()) {
        const rest = { ...s.filter };
        delete rest.reference;
        s.filter = rest;
        newTicket();
      }
    });
    return desk;
  }

  return { openSupport, focusSearch, supportDesk };
}
