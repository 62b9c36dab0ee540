// Who counts as a returning user, and what the first look at the local games leads to.
export function isReturning(read, has) {
  return (
    read('tourComplete', false) === true ||
    has('prefs') ||
    read('restoring', false) === true ||
    has('added') ||
    has('notes')
  );
}

// After the first list of local games: the tour for a newcomer with nothing yet, else the scan
// for games of other launchers.
export function firstLook({ returning, games, view, dialogOpen, importerActive }) {
  if (!returning && games === 0 && view === 'library' && !dialogOpen && !importerActive) return 'tour';
  return 'scan';
}
