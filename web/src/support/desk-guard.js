// The desk's one guard every button and drop-down runs through, its alert, and the change-and-
// reload every write ends with.
import { deskTexts } from './desk-texts.js';
import { supportTexts } from './texts.js';
import { num, freshFilter, savedText, writtenId } from './rules.js';
import { failureText } from '../base/kit.js';

export function setAlert(desk, text, error = false) {
  const { alert } = desk.parts;
  alert.textContent = text;
  alert.hidden = !text;
  alert.className = error ? 'qdAlert qdError' : 'qdAlert';
}

export async function runDeskAction(desk, action) {
  const { ui } = desk;
  const { element } = desk.parts;
  if (ui.busy) return;
  ui.busy = true;
  setAlert(desk, '');
  element.setAttribute('aria-busy', 'true');
  try {
    await action();
  } catch (err) {
    if (desk.isOpen()) {
      setAlert(desk, failureText(err), true);
      offerRetry(desk);
    }
  } finally {
    ui.busy = false;
    element.removeAttribute('aria-busy');
  }
}

// Without a list answer there is nothing to work on but another try.
export function offerRetry(desk) {
  if (desk.s.list) return;
  const { node, wrap } = desk.kit;
  desk.parts.detail.replaceChildren(
    wrap(
      'qdEmpty',
      node('h3', '', deskTexts.unavailable),
      deskBtn(desk, deskTexts.tryAgain, () => reloadInbox(desk), 'primary'),
    ),
  );
}

// Every button of the desk runs through the one guard.
export function deskBtn(desk, label, action, kind = '') {
  const cls = { primary: 'main qdPrimary', danger: 'danger qdDanger', link: 'link qdLink' }[kind] || '';
  return desk.kit.btn(label, () => runDeskAction(desk, action), cls);
}

// And so does every selection change of a desk drop-down.
export function deskSelect(desk, label, options, value, onChange) {
  return desk.kit.select(label, options, value, (v) => runDeskAction(desk, () => onChange(v)));
}

// The filter replaced by one view on its first page, the query cleared.
export function setView(desk, view, extra = {}) {
  desk.s.filter = freshFilter(view, extra);
  desk.s.query = '';
  return reloadInbox(desk);
}

export function setFilter(desk, filter) {
  desk.s.filter = filter;
  return reloadInbox(desk);
}

export async function reloadInbox(desk, reopen = 0) {
  const round = await desk.requests.loadList(() => {
    desk.ui.lastId = null;
    desk.parts.detail.replaceChildren();
  });
  desk.drawHeader();
  desk.drawFilters();
  desk.drawInbox();
  const target = round.reset ? 0 : num(reopen);
  if (target) await desk.openTicket(target);
  else if (desk.isStaff()) desk.parts.detail.replaceChildren(desk.staffSide.overview(desk));
  else desk.welcome();
}

// A change the rules built, or their refusal.
export function change(desk, made) {
  if (made.error) desk.fail(made.error);
  return applyChange(desk, made.action, made.extra, made.success);
}

export function applyChange(desk, action, extra = {}, text = supportTexts.ticketUpdated) {
  return finishSave(desk, desk.requests.sendChange(action, extra), text);
}

export async function finishSave(desk, pending, text) {
  const answer = await pending;
  try {
    await reloadInbox(desk, writtenId(answer));
  } catch {
    if (desk.isOpen()) {
      setAlert(desk, deskTexts.savedRefresh, true);
      offerRetry(desk);
    }
    return;
  }
  const shown = savedText(text, answer);
  setAlert(desk, shown.text, shown.error);
}
