// The desk's requests over the native `support` command: the checked request with its failure
// handling, and what one desk holds between requests (list answer, open ticket, drafts, filter,
// query), so that a failure which ends the session forgets all of it in one place and every change
// carries the revision of the last detail the desk received.
import { failureText } from '../base/kit.js';
import { supportTexts } from './texts.js';
import {
  answerProblem,
  changePayload,
  createDrafts,
  detailPayload,
  dropsStaff,
  freshFilter,
  listPayload,
  listRound,
  markRead,
  requestProblem,
  resetsDesk,
  roleOf,
} from './rules.js';

// The request function the opener hands to a desk: the payload alone, to the launcher's support
// endpoint. `shown` says whether the desk's element is still in the document; `staffChanged` gets
// the session's new staff flag (false after a failure that ends the session or the account).
export function supportRequest({ invoke, shown, staffChanged }) {
  return async (payload) => {
    let answer;
    try {
      answer = await invoke('support', { payload });
    } catch (err) {
      if (shown() && dropsStaff(failureText(err))) staffChanged(false);
      throw err;
    }
    if (shown() && answer && typeof answer.staff === 'boolean') staffChanged(answer.staff);
    return answer;
  };
}

// One desk's state and requests. `request` is the opener's request function, `isOpen` whether the
// desk is still shown, `emptied` empties the desk's header, figures, filter bar, inbox and detail
// pane after a failure that ended the session (the state here is forgotten already).
export function createDeskRequests({ request, isOpen, emptied = () => {} }) {
  const desk = {
    list: null,
    ticket: null,
    drafts: createDrafts(),
    filter: freshFilter(),
    query: '',
  };

  function forget() {
    desk.list = null;
    desk.ticket = null;
    desk.drafts.forget();
  }

  // Answers the service's answer, or rejects with the text to show (a string, as the command does).
  async function deskRequest(payload) {
    const problem = requestProblem(payload);
    if (problem === supportTexts.tooLong) throw supportTexts.tooLong;
    if (problem) throw new Error(`support request: ${problem}`);
    let answer;
    let failure = null;
    try {
      answer = await request(payload);
    } catch (err) {
      failure = failureText(err);
    }
    if (!isOpen()) throw supportTexts.closed;
    if (failure === null) failure = answerProblem(payload.op, answer) || null;
    if (failure === null) return answer;
    if (resetsDesk(failure)) {
      forget();
      emptied();
    }
    throw failure;
  }

  // The list for the filter and query. A change of the viewer's role since the held answer drops
  // the ticket and drafts and resets filter and query (`reset` then empties the detail pane) and
  // asks once more. The open ticket is dropped either way: the caller reopens it.
  async function loadList(reset = () => {}) {
    const ask = () => deskRequest(listPayload(desk.filter, desk.query));
    const round = await listRound(desk.list, ask, (fresh) => {
      desk.list = fresh;
      desk.ticket = null;
      desk.drafts.forget();
      desk.filter = freshFilter();
      desk.query = '';
      reset();
    });
    desk.list = round.answer;
    desk.ticket = null;
    return round;
  }

  // The ticket's detail; its row is read from now on. `marked` tells that the header's unread count
  // changed.
  async function loadTicket(id) {
    desk.ticket = null;
    const answer = await deskRequest(detailPayload(id));
    const ticket = answer.ticket && typeof answer.ticket === 'object' ? answer.ticket : null;
    if (!ticket) throw supportTexts.unavailable;
    desk.ticket = ticket;
    const marked = markRead(desk.list, ticket.id, roleOf(desk.list).staff);
    return { ticket, marked };
  }

  // A change of the open ticket with the revision of its last detail. A refused change (a stale
  // revision among others) keeps the draft; a sent reply or note empties it.
  async function sendChange(action, extra = {}) {
    const ticket = desk.ticket;
    if (!ticket) throw supportTexts.unavailable;
    const answer = await deskRequest(changePayload(ticket, action, extra));
    if (action === 'reply' || action === 'note') desk.drafts.clear(ticket.id, action);
    return answer;
  }

  return { desk, deskRequest, forget, loadList, loadTicket, sendChange };
}

// The desk's call for a review: the store panel at the review page.
export function deskPanelRequests(invoke) {
  return { openReview: () => invoke('store_panel', { product: null, review: true }) };
}
