// The open ticket: its title block, the message thread and the player's composer.
import { deskTexts } from './desk-texts.js';
import { supportTexts } from './texts.js';
import {
  LIMITS,
  num,
  flag,
  playerNumber,
  shownText,
  deskDate,
  conversationOf,
  memberLabel,
  playerReply,
  closeChange,
  reopenChange,
} from './rules.js';
import { pill, staffBadge } from './desk-inbox.js';
import { enterPresses } from '../base/dom.js';

// Message kinds the style sheet knows; any other is drawn as a status line.
const KINDS = new Set(['player', 'staff', 'warning', 'note', 'audit', 'status']);

export async function openTicket(desk, id, tab = 'Conversation') {
  const { s, ui, kit, parts } = desk;
  s.ticket = null;
  parts.detail.replaceChildren(kit.node('p', 'qdBlank', deskTexts.openingConversation));
  let opened;
  try {
    opened = await desk.requests.loadTicket(id);
  } catch (err) {
    if (desk.isOpen()) parts.detail.replaceChildren(kit.node('p', 'qdBlank', deskTexts.conversationUnavailable));
    throw err;
  }
  const ticket = opened.ticket;
  if (!Array.isArray(ticket.messages)) ticket.messages = [];
  // The message type stays while the same ticket is redrawn after a write.
  if (ui.lastId !== num(ticket.id)) ui.kind = 'reply';
  ui.lastId = num(ticket.id);
  ui.tab = tab;
  if (opened.marked) desk.drawHeader();
  const rows = parts.inbox.querySelector('.qdRows');
  const scroll = rows ? rows.scrollTop : 0;
  desk.drawInbox();
  parts.inbox.querySelector('.qdRows').scrollTop = scroll;
  drawTicket(desk);
}

function titleBlock(desk, t) {
  const { node, wrap } = desk.kit;
  const parts = [t.category, t.platform, num(t.reference) !== 0 ? supportTexts.gameChip(num(t.reference)) : ''];
  if (desk.isStaff()) parts.push(t.urgency, memberLabel(desk.s.list, t.assignee));
  const line = parts
    .map(shownText)
    .filter((p) => p !== '')
    .join(' · ');
  const eyebrow = `${deskTexts.ticketEyebrow}${shownText(t.id)}${flag(t.locked) ? deskTexts.lockedMark : ''}`;
  return wrap(
    'qdTicketTitle',
    wrap('qdBetween', node('span', 'qdEyebrow', eyebrow), pill(desk, t.state)),
    node('h3', '', shownText(t.subject)),
    node('p', 'qdBlank', line),
  );
}

export function drawTicket(desk) {
  const t = desk.s.ticket;
  if (!t) return;
  const { detail } = desk.parts;
  const parts = [titleBlock(desk, t)];
  if (desk.isStaff()) parts.push(...desk.staffSide.ticket(desk));
  else parts.push(thread(desk, conversationOf(t.messages)), playerComposer(desk, t));
  detail.replaceChildren(...parts);
  const shown = detail.querySelector('.qdThread:not(.qdLog)');
  if (shown) shown.scrollTop = shown.scrollHeight;
}

function author(desk, m) {
  const { node } = desk.kit;
  if (m.kind === 'player')
    return node('span', '', desk.isStaff() ? playerNumber(desk.s.ticket.customer) : deskTexts.you);
  if (m.kind === 'staff' || m.kind === 'warning') return staffBadge(desk.kit);
  if (m.kind === 'note') return node('span', '', deskTexts.privateNote);
  if (m.kind === 'audit') return node('span', '', deskTexts.staffActivity);
  return node('span', '', deskTexts.status);
}

function message(desk, m) {
  const { node, wrap } = desk.kit;
  const kind = KINDS.has(m.kind) ? m.kind : 'status';
  const when = `${deskDate(m.time)}${desk.isStaff() ? `${deskTexts.actorPrefix}${shownText(m.actor)}` : ''}`;
  return wrap(
    `qdMessage qd-${kind}`,
    wrap('qdBetween', author(desk, m), node('small', '', when)),
    node('p', '', shownText(m.body)),
  );
}

export function thread(desk, messages) {
  return desk.kit.wrap('qdThread', ...messages.filter((m) => m && typeof m === 'object').map((m) => message(desk, m)));
}

// Ctrl+Enter (or the command key with Enter) presses the composer's main button.
export const sendKeys = (area, button) => enterPresses(area, button, (e) => e.ctrlKey || e.metaKey);

function playerComposer(desk, t) {
  const { s, kit, deskBtn } = desk;
  const { node, wrap } = kit;
  if (flag(t.locked)) return wrap('qdComposer', node('p', 'qdBlank', deskTexts.lockedText));
  if (desk.done(t.state)) {
    return wrap(
      'qdComposer',
      wrap(
        'qdEnd',
        deskBtn(deskTexts.reopenTicket, () => desk.change(reopenChange()), 'primary'),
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
  const send = deskBtn(deskTexts.sendReply, () => desk.change(playerReply(area.value)), 'primary');
  sendKeys(area, send);
  return wrap(
    'qdComposer',
    area,
    wrap(
      'qdEnd',
      deskBtn(deskTexts.closeTicket, () => desk.change(closeChange()), 'link'),
      send,
    ),
  );
}
