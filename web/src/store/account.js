// The page's side of the store: the footer status and its check, the session copy, the one-at-a-
// time runner of store tasks, and the account dialog with sign-in and e-mail verification.
import { pageTexts } from '../base/texts.js';
import { emptySession } from '../base/state.js';
import { failureText } from '../base/kit.js';
import { isSignInCode, isEmailCode, connectCode, isVerification, accountInitial, badgeCount } from './codes.js';
import { storeRequests } from './requests.js';
import { enterPresses } from '../base/dom.js';

// downloadState, runner and library are reached when used: their areas need the account first.
export function createAccount(services) {
  // What the account's functions work with: the page's kit and the services they call.
  const c = { ...services, requests: storeRequests(services.invoke) };
  return {
    checkStatus: () => checkStatus(c),
    connectionDialog: () => connectionDialog(c),
    drawStatus: () => drawStatus(c),
    actionCall: (operation, id, code) => actionCall(c, operation, id, code),
    storeTask: (operation, id, code) => storeTask(c, operation, id, code),
    openStorePanel: (product) => openStorePanel(c, product),
    accountDialog: (forSupport) => accountDialog(c, forSupport),
    signIn: (code, forSupport, emailCode, trust) => signIn(c, code, forSupport, emailCode, trust),
  };
}

async function checkStatus(c) {
  const { state } = c;
  if (state.statusChecking) return;
  state.statusChecking = true;
  state.storeStatus = pageTexts.checkingStore;
  drawStatus(c);
  try {
    await c.requests.status();
    state.storeStatus = pageTexts.storeOnline;
    state.storeError = '';
  } catch (err) {
    state.storeStatus = pageTexts.localMode;
    state.storeError = failureText(err);
  }
  state.statusChecking = false;
  drawStatus(c);
}

function connectionDialog(c) {
  const { state, node, wrap, btn } = c;
  c.popup(state.storeStatus);
  c.panel.append(
    node('p', '', state.storeError || pageTexts.connectionWorking),
    node('p', 'muted', pageTexts.localIndependent),
    wrap(
      'pair',
      btn(
        pageTexts.checkAgain,
        async () => {
          c.hide();
          await checkStatus(c);
          c.notice(state.storeStatus);
        },
        'main',
        'refresh',
      ),
    ),
  );
}

function drawStatus(c) {
  const { $, state } = c;
  $('connection').textContent = state.storeStatus;
  $('network').classList.toggle('online', state.storeStatus === pageTexts.storeOnline);
  drawAccountButtons(c);
  drawTransfer(c);
  c.moveNavLine();
}

// The account button with the player's initial, and the support button that becomes the staff
// inbox for the team.
function drawAccountButtons(c) {
  const { $, state, node } = c;
  const session = state.session;
  const account = $('account');
  if (session.connected) {
    account.replaceChildren(node('span', 'initial', accountInitial(session.name)));
    account.title = session.name || '';
  } else {
    account.replaceChildren(c.icon('user'));
    account.title = pageTexts.connectAccount;
  }
  const staff = Boolean(session.connected && session.staff);
  account.classList.toggle('verifiedStaff', staff);
  const support = $('support');
  support.querySelector('span').textContent = staff ? pageTexts.staffInbox : pageTexts.support;
  support.title = staff ? pageTexts.staffInboxTitle : pageTexts.supportTickets;
  support.setAttribute('aria-label', support.title);
}

// The downloads badge and the footer's line about the transfer under way or the queue.
function drawTransfer(c) {
  const { $, state } = c;
  const count = badgeCount(state.queue, state.activeDownload);
  $('count').textContent = count ? String(count) : '';
  const transfer = $('transfer');
  transfer.hidden = count === 0;
  if (count) {
    const text = state.activeDownload
      ? `${state.activeDownload.title} · ${state.progressText}`
      : `${state.queue.length}${pageTexts.queuedSuffix}`;
    transfer.replaceChildren(c.icon('download'), c.node('span', '', text));
  } else {
    transfer.replaceChildren();
  }
}

const actionCall = (c, operation, id = 0, code = '') => c.requests.action({ operation, id, code });

async function storeTask(c, operation, id = 0, code = '') {
  const { state } = c;
  if (state.storeBusy) throw new Error(pageTexts.storeBusy);
  state.storeBusy = true;
  try {
    state.session = await actionCall(c, operation, id, code);
    if (operation === 'connect' || operation === 'refresh') {
      state.storeStatus = pageTexts.storeOnline;
      state.storeError = '';
    } else if (operation === 'disconnect') {
      c.downloadState.clear();
      c.library.clearFilters();
    }
    return true;
  } catch (err) {
    const text = failureText(err);
    const expired = text.includes(pageTexts.sessionExpired);
    if ((operation === 'connect' && !state.session.connected) || expired) {
      await actionCall(c, 'disconnect').catch(() => {});
      state.session = emptySession();
      // Only an ended session takes the queue with it; a sign-in attempt from the signed-out
      // state keeps what the user had queued before.
      if (expired) c.downloadState.clear();
    }
    throw err;
  } finally {
    state.storeBusy = false;
    c.render();
    if (!state.activeDownload) c.runner.runQueue();
  }
}

async function openStorePanel(c, product) {
  const { state, notice } = c;
  const id = product === undefined ? null : product;
  const answer = await c.requests.storePanel({ product: id });
  if (answer === 'focused') {
    notice(pageTexts.focusedPanel);
    return;
  }
  if (answer === 'blocked') notice(pageTexts.blockedPanel);
  if (id !== null && state.session.connected && !state.storeBusy) {
    await storeTask(c, 'refresh');
    if (state.session.games.some((g) => g.id === id)) notice(pageTexts.gameAdded);
  }
}

function accountDialog(c, forSupport) {
  if (c.state.session.connected) accountShown(c);
  else signInDialog(c, forSupport === true);
}

// The signed-in account: purchases, support, community and the store's account page, syncing the
// library and disconnecting.
function accountShown(c) {
  const { state, node, wrap, btn, panel, notice } = c;
  const session = state.session;
  const staff = Boolean(session.staff);
  c.popup(staff ? pageTexts.quarnStaff : session.name || pageTexts.account);
  if (staff) {
    const seal = node('span', 'staffSeal', '✓');
    seal.title = pageTexts.verifiedStaff;
    seal.setAttribute('aria-label', pageTexts.verifiedStaff);
    const h2 = panel.querySelector('h2');
    h2.append(' ', seal);
  }
  panel.append(
    node('p', '', `${session.games.length}${pageTexts.purchasesSuffix}`),
    wrap(
      'stack accountActions',
      btn(staff ? pageTexts.staffInbox : pageTexts.supportTickets, () => c.support.openSupport(), '', 'chat'),
      btn(pageTexts.community, () => c.community.openCommunity(0), '', 'chat'),
      btn(pageTexts.manageAccount, () => openStorePanel(c), '', 'user'),
    ),
    wrap(
      'pair end',
      btn(
        pageTexts.syncLibrary,
        async () => {
          c.hide();
          await storeTask(c, 'refresh');
        },
        'main',
        'refresh',
      ),
      btn(pageTexts.disconnect, () => {
        if (state.activeDownload) {
          notice(pageTexts.finishDownloadFirst);
          return;
        }
        c.confirmAction(
          pageTexts.disconnectTitle,
          pageTexts.disconnectText,
          pageTexts.disconnect,
          () => storeTask(c, 'disconnect'),
          true,
        );
      }),
    ),
  );
}

// Signing in with the code the store's sign-in page gives; a problem with the store is offered
// for a check.
function signInDialog(c, askedForSupport) {
  const { state, node, wrap, btn, panel, notice } = c;
  c.popup(askedForSupport ? pageTexts.signInForSupport : pageTexts.connectAccount, 'accountForm');
  const input = node('input');
  input.type = 'password';
  input.autocomplete = 'off';
  input.placeholder = pageTexts.codePlaceholder;
  input.setAttribute('aria-label', pageTexts.codePlaceholder);
  input.spellcheck = false;
  const connect = btn(
    pageTexts.connect,
    async () => {
      const code = input.value.trim();
      if (!isSignInCode(code)) {
        notice(pageTexts.pasteFullCode);
        return;
      }
      input.value = '';
      c.hide();
      notice(pageTexts.connecting);
      await signIn(c, code, askedForSupport);
    },
    'main',
    'link',
  );
  enterPresses(input, connect);
  panel.append(
    node('p', '', pageTexts.signInHelp),
    btn(pageTexts.signInButton, () => openStorePanel(c), 'wide', 'user'),
    wrap('pair codeRow', input, connect),
  );
  if (state.storeError) {
    panel.append(
      wrap(
        'storeProblem',
        node('small', '', state.storeError),
        btn(pageTexts.checkConnection, () => connectionDialog(c), 'link'),
      ),
    );
  }
}

async function signIn(c, code, forSupport, emailCode = '', trust = false) {
  try {
    await storeTask(c, 'connect', 0, connectCode(code, emailCode, trust));
  } catch (err) {
    if (!isVerification(failureText(err))) throw err;
    verifyDialog(c, code, forSupport, Boolean(emailCode), trust);
    return;
  }
  c.go('library');
  if (forSupport === true) c.support.openSupport();
  else c.notice(pageTexts.accountConnected);
}

function verifyDialog(c, code, forSupport, retried, trust) {
  const { node, wrap, btn } = c;
  c.popup(pageTexts.verifyTitle, 'verify');
  const input = node('input');
  input.type = 'password';
  input.inputMode = 'numeric';
  input.maxLength = 8;
  input.autocomplete = 'one-time-code';
  input.placeholder = pageTexts.emailPlaceholder;
  input.setAttribute('aria-label', pageTexts.emailPlaceholder);
  const box = node('input');
  box.type = 'checkbox';
  box.checked = trust;
  const label = node('label', 'pair');
  label.append(box, node('span', '', pageTexts.trustInstallation));
  const verify = btn(
    pageTexts.verifyAndConnect,
    async () => {
      const digits = input.value;
      if (!isEmailCode(digits)) {
        c.notice(pageTexts.enterEightDigits);
        return;
      }
      input.value = '';
      const keep = box.checked;
      c.hide();
      await signIn(c, code, forSupport, digits, keep);
    },
    'main',
  );
  enterPresses(input, verify);
  c.panel.append(
    node('p', '', retried ? pageTexts.codeRejected : pageTexts.newInstallation),
    input,
    label,
    wrap('pair end', verify),
  );
  input.focus();
}
