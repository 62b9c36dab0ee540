// The texts of the backups module, byte for byte.
import { counted } from '../base/counts.js';

export const backupTexts = {
  title: 'Local backups',
  intro:
    'Includes notes, checklists, ratings, tags, collections, favorites, Play next, Compass and appearance. Game files, saves, activity, accounts, shortcuts and artwork stay separate.',
  restoringWarn: 'Restore interrupted. Pick a saved copy to recover your profile.',
  failedWarn: 'Your last automatic backup failed. Check disk space and try again.',
  automatic: 'Automatic backups',
  schedule: 'Backup schedule',
  scheduleNote:
    'Seven automatic versions, one updated copy per UTC day. Daily and weekly schedules run while open or catch up on startup. Five manual or safety copies are kept separately.',
  backUpNow: 'Back up now',
  exportProfile: 'Export profile',
  importProfile: 'Import profile',
  transferNote: 'Private, unencrypted JSON. Add your games on the new PC first, then import to review game matches.',
  history: 'Version history',
  checking: 'Checking local copies…',
  none: 'No backups yet. Make a copy now or save your first changes.',
  unreadable: 'Cannot read the backup folder. Check free space and folder permissions.',
  damaged: 'Damaged copy',
  damagedLine: 'Unable to read this file',
  auto: 'Automatic',
  manual: 'Manual',
  safety: 'Safety copy',
  noteEntries: ' note entries',
  noteEntry: ' note entry',
  restore: 'Restore',
  restoreTitle: 'Restore this profile?',
  restoreText: (title, restoring) =>
    'Replace your local profile with the copy from ' +
    title +
    '? ' +
    (restoring ? 'Automatic backups resume after recovery.' : 'Quarnell will save your current profile first.'),
  del: 'Delete',
  deleteTitle: 'Delete this copy?',
  deleteText: (title) => title + ' will be permanently removed from this PC.',
  autoFailed: 'Automatic backup failed. Check Settings → Backups.',
  interrupted: 'Restore interrupted. Select a saved copy in Settings → Backups.',
  busy: 'Finish your current game or transfer first.',
  changed: 'Library changed. Start restore again.',
  restored: 'Restored your local profile.',
  exported: 'Private profile exported. Keep this file somewhere safe.',
  reviewTitle: 'Review your profile',
  reviewLine: (matched, missing, notes) =>
    matched +
    ' matched by ID · ' +
    missing +
    ' not in this library. ' +
    counted(notes, backupTexts.noteEntry, backupTexts.noteEntries) +
    '.',
  matchedHeading: 'Matched by ID',
  missingHeading: 'Not in this library',
  reviewNote:
    'Restore replaces your personal settings and organization. Missing references are kept for later. Re-add games on this PC to reconnect them. Steam, Epic and Quarnell IDs stay separate.',
  unnamed: 'Unnamed game',
  keepId: 'Keep original ID',
  match: (title) => 'Match ' + title,
  back: 'Back',
  reviewRestore: 'Review restore',
  replaceTitle: 'Replace your profile?',
  replaceText: (n) =>
    counted(n, ' shortcut', ' shortcuts') +
    ' will be matched manually. Your game files and access stay unchanged. A safety copy is kept before replacement unless recovering an interrupted restore.',
  // The chosen copy is still in memory when its own slot took the failed safety copy.
  lostSlot: 'The copy you chose was replaced by the safety copy that failed. Export it now to keep it.',
};
