// The words of the support requests, shared by the desk and the staff workspace, byte for byte.
export const supportTexts = {
  closed: 'Closed',
  unavailable: 'Unable to load support.',
  signInAgain: 'Sign in again and reopen support.',
  tooLong: 'Check the support message length.',
  enterMessage: 'Enter a message.',
  subjectAndMessage: 'Add a subject and a message.',
  numericGame: 'Use a numeric game ID.',
  wholeOriginal: 'Use a whole number as the original ticket ID.',
  titleAndReply: 'Enter a title and reply.',
  chooseTypeAgain: 'Choose a message type again before sending.',
  savedReplyTooLong: 'The saved reply would exceed the message limit.',
  reasonAndConfirm: 'Provide a reason and confirm your decision.',
  mailFailed: ' WordPress could not send the notification email.',
  ticketSent: 'Ticket sent.',
  replySent: 'Reply sent.',
  responseSent: 'Response sent.',
  noteSaved: 'Private note saved.',
  ticketUpdated: 'Ticket updated.',
  triageSaved: 'Triage saved.',
  followupSet: 'Team follow-up scheduled.',
  followupCleared: 'Follow-up cleared.',
  repliesUpdated: 'Saved replies updated.',
  noticeUpdated: 'Notice updated.',
  unassigned: 'Unassigned',
  staffMember: (id) => `Staff #${id}`,
  formerStaff: (id) => `Former staff #${id}`,
  gameChip: (id) => `Game #${id}`,
  chipClose: '   ×',
  post: (id) => ` · Post #${id}`,
};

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
