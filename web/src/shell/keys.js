// The page's global keys as a table: which command a key press means, and whether its default is
// stopped. The listener in navigation carries the command out.
const supportSwallowed = new Set(['k', 'o', 'j', 'b', 'r', 's', 'p', '1', '2', '3', '4', '5', ',']);
const ctrlCommands = { k: 'search', ',': 'settings', o: 'pick', j: 'findGame', b: 'breakReminder' };
const ctrlInert = new Set(['r', 'p', 's', 'f']);

// press: key, ctrl, alt, shift, inField; page: dialogOpen, dialogClass.
// Answers { command, arg, prevent } or null when the key is none of the page's.
export function keyCommand(press, page) {
  const key = String(press.key || '');
  const lower = key.toLowerCase();
  if (page.dialogOpen && /\bquarnSupport\b/.test(page.dialogClass || '') && press.ctrl) {
    if (lower === 'f') return { command: 'supportSearch', prevent: true };
    if (supportSwallowed.has(lower)) return { command: null, prevent: true };
    return { command: null, prevent: false };
  }
  if (press.ctrl && !press.alt) {
    if (press.shift && lower === 'o') return { command: 'importer', prevent: true };
    if (ctrlCommands[lower]) return { command: ctrlCommands[lower], prevent: true };
    if (/^[1-5]$/.test(lower)) return { command: 'go', arg: Number(lower) - 1, prevent: true };
    if (ctrlInert.has(lower)) return { command: null, prevent: true };
    return null;
  }
  if (key === 'Escape' && !page.dialogOpen && !press.inField) return { command: 'back', prevent: false };
  if (press.alt && key === 'ArrowLeft') return { command: 'altBack', prevent: true };
  return null;
}
