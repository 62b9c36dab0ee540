// Checks and forms of the sign-in and e-mail codes.
export function isSignInCode(text) {
  return /^[0-9a-fA-F]{40}$/.test(text);
}

export function isEmailCode(text) {
  return /^[0-9]{8}$/.test(text);
}

export function connectCode(code, emailCode = '', trust = false) {
  return emailCode ? `${code}:${emailCode}:${trust ? 'trust' : 'once'}` : code;
}

export const isVerification = (text) => text === 'verify:email' || text === 'verify:retry';

export function accountInitial(name) {
  return (name || 'Player').charAt(0).toUpperCase();
}

export function badgeCount(queue, active) {
  return queue.length + (active ? 1 : 0);
}
