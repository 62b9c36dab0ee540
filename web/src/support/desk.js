// The support desk: a player's private tickets with the store's support team, drawn in the modal
// dialog; for members of the team the same desk becomes their workspace (staff.js). It holds
// nothing beyond its element's life, keeps no timers and runs one action at a time. The desk's
// parts live beside it: desk-guard.js (the guard, the alert, change and reload), desk-inbox.js
// (header, filters, inbox), desk-ticket.js (the open ticket) and desk-editor.js (the editor pane).
import { deskTexts } from './desk-texts.js';
import { openReference, roleOf, isDone } from './rules.js';
import { supportRequest, createDeskRequests, deskPanelRequests } from './requests.js';
import { createStaff } from './staff.js';
import {
  setAlert,
  runDeskAction,
  deskBtn,
  deskSelect,
  setView,
  setFilter,
  reloadInbox,
  change,
  applyChange,
  finishSave,
  offerRetry,
} from './desk-guard.js';
import { drawHeader, drawFilters, drawInbox, welcome } from './desk-inbox.js';
import { openTicket, drawTicket, thread, sendKeys } from './desk-ticket.js';
import { showEditor, labelled, newTicket } from './desk-editor.js';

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
  const kit = { doc, node, wrap, btn, select };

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
    return startDesk({ kit, staffSide, clock }, element, request, options);
  }

  return { openSupport, focusSearch, supportDesk };
}

// The desk's frame: header, alert, figures, filter bar, and the inbox beside the detail pane.
function frame({ node, wrap }, element) {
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
  return { element, header, alert, metrics, top, inbox, detail };
}

function startDesk({ kit, staffSide, clock }, element, request, options) {
  // What the opener was handed: a game's id, and a player (and post) to report.
  const reference = openReference(options.reference);
  const about = options.report;
  const report = about && typeof about === 'object' && 'peer' in about ? about : null;
  // What only the drawing needs: the guard, the staff tab and the composer's message type.
  const ui = { busy: false, tab: 'Conversation', kind: 'reply', lastId: null };
  const parts = frame(kit, element);
  const isOpen = () => element.contains(parts.header) && element.isConnected;
  const requests = createDeskRequests({
    request,
    isOpen,
    emptied: () => {
      ui.lastId = null;
      for (const part of [parts.header, parts.metrics, parts.top, parts.inbox, parts.detail]) part.replaceChildren();
    },
  });
  const s = requests.desk;
  const desk = deskOf({ s, ui, kit, parts, staffSide, requests, isOpen, clock });
  Object.assign(desk, { reference, report, review: options.review });

  desk.runDeskAction(async () => {
    if (reference) s.filter = { ...s.filter, reference };
    await desk.reloadInbox();
    if ((reference || report) && !desk.isStaff()) {
      const rest = { ...s.filter };
      delete rest.reference;
      s.filter = rest;
      desk.newTicket();
    }
  });
  return desk;
}

// What the desk's parts and the staff workspace work with: the held state, the drawing state, the
// desk's elements and its own operations.
function deskOf({ s, ui, kit, parts, staffSide, requests, isOpen, clock }) {
  const desk = {
    s,
    ui,
    kit,
    parts,
    staffSide,
    requests,
    isOpen,
    deskRequest: requests.deskRequest,
    isStaff: () => roleOf(s.list).staff,
    isLead: () => roleOf(s.list).lead,
    done: (stateText) => isDone(s.list, stateText),
    now: () => clock.now(),
    // A refused input: the text reaches the alert as the command's failures do.
    fail: (text) => {
      throw text;
    },
  };
  return Object.assign(desk, {
    setAlert: (text, error) => setAlert(desk, text, error),
    runDeskAction: (action) => runDeskAction(desk, action),
    offerRetry: () => offerRetry(desk),
    deskBtn: (label, action, kind) => deskBtn(desk, label, action, kind),
    deskSelect: (label, options, value, onChange) => deskSelect(desk, label, options, value, onChange),
    setView: (view, extra) => setView(desk, view, extra),
    setFilter: (filter) => setFilter(desk, filter),
    reloadInbox: (reopen) => reloadInbox(desk, reopen),
    change: (made) => change(desk, made),
    applyChange: (action, extra, text) => applyChange(desk, action, extra, text),
    finishSave: (pending, text) => finishSave(desk, pending, text),
    drawHeader: () => drawHeader(desk),
    drawFilters: () => drawFilters(desk),
    drawInbox: () => drawInbox(desk),
    welcome: () => welcome(desk),
    openTicket: (id, tab) => openTicket(desk, id, tab),
    drawTicket: () => drawTicket(desk),
    thread: (messages) => thread(desk, messages),
    sendKeys,
    showEditor: (title, ...content) => showEditor(desk, title, ...content),
    labelled: (text, control) => labelled(desk, text, control),
    newTicket: () => newTicket(desk),
  });
}
