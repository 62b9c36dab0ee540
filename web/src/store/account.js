// The page's side of the store: the footer status and its check, the session copy, the one-at-a-
// time runner of store tasks, and the account dialog with sign-in and e-mail verification.
import { T } from '../base/texts.js';
import { emptySession } from '../base/state.js';
import { failureText } from '../base/kit.js';
import { isSignInCode, isEmailCode, connectCode, isVerification, accountInitial, badgeCount } from './codes.js';

// runQueue, clearFilters, render, go and moveNavLine belong to
// modules built later and are late-bound.
export function createAccount({
  $,
  node,
  wrap,
  icon,
  btn,
  popup,
  panel,
  hide,
  notice,
  confirmAction,
  invoke,
  state,
  clearDownloads,
  runQueue,
  clearFilters,
  render,
  go,
  moveNavLine,
  support,
  community,
}) {

  async function checkStatus() {
    if (state.statusChecking) return;
    state.statusChecking = true;
    state.storeStatus = T.checkingStore;
    drawStatus();
    try {
      await invoke('status');
      state.storeStatus = T.storeOnline;
      state.storeError = '';
    } catch (err) {
      state.storeStatus = T.localMode;
      state.storeError = failureText(err);
    }
    state.statusChecking = false;
    drawStatus();
  }

  function connectionDialog() {
    popup(state.storeStatus);
    panel.append(
      node('p', '', state.storeError || T.connectionWorking),
      node('p', 'muted', T.localIndependent),
      wrap(
        'pair',
        btn(
          T.checkAgain,
          async () => {
            hide();
            await checkStatus();
            notice(state.storeStatus);
          },
          'main',
          'refresh',
        ),
      ),
    );
  }

  function drawStatus() {
    $('connection').textContent = state.storeStatus;
    $('network').classList.toggle('online', state.storeStatus === T.storeOnline);

    const session = state.session;
    const account = $('account');
    if (session.connected) {
      account.replaceChildren(node('span', 'initial', accountInitial(session.name)));
      account.title = session.name || '';
    } else {
      account.replaceChildren(icon('user'));
      account.title = T.connectAccount;
    }
    const staff = Boolean(session.connected && session.staff);
    account.classList.toggle('verifiedStaff', staff);
    const support = $('support');
    support.querySelector('span').textContent = staff ? T.staffInbox : T.support;
    support.title = staff ? T.staffInboxTitle : T.supportTickets;
    support.setAttribute('aria-label', support.title);

    const count = badgeCount(state.queue, state.activeDownload);
    $('count').textContent = count ? String(count) : '';
    const transfer = $('transfer');
    transfer.hidden = count === 0;
    if (count) {
      const text = state.activeDownload
        ? `${state.activeDownload.title} · ${state.progressText}`
        : `${state.queue.length}${T.queuedSuffix}`;
      transfer.replaceChildren(icon('download'), node('span', '', text));
    } else {
      transfer.replaceChildren();
    }
    moveNavLine();
  }

  const actionCall = (operation, id = 0, code = '') => invoke('action', { operation, id, code });

  async function storeTask(operation, id = 0, code = '') {
    if (state.storeBusy) throw new Error(T.storeBusy);
    state.storeBusy = true;
    try {
      state.session = await actionCall(operation, id, code);
      if (operation === 'connect' || operation === 'refresh') {
        state.storeStatus = T.storeOnline;
        state.storeError = '';
      } else if (operation === 'disconnect') {
        clearDownloads();
        clearFilters();
      }
      return true;
    } catch (err) {
      const text = failureText(err);
      const expired = text.includes(T.sessionExpired);
      if ((operation === 'connect' && !state.session.connected) || expired) {
        await actionCall('disconnect').catch(() => {});
        state.session = emptySession();
        // Only an ended session takes the queue with it; a sign-in attempt from the signed-out
        // state keeps what the user had queued before.
        if (expired) clearDownloads();
      }
      throw err;
    } finally {
      state.storeBusy = false;
      render();
      if (!state.activeDownload) runQueue();
    }
  }

  async function openStorePanel(product) {
    const id = product === undefined ? null : product;
    const answer = await invoke('store_panel', { product: id });
    if (answer === 'focused') {
      notice(T.focusedPanel);
      return;
    }
    if (answer === 'blocked') notice(T.blockedPanel);
    if (id !== null && state.session.connected && !state.storeBusy) {
      await storeTask('refresh');
      if (state.session.games.some((g) => g.id === id)) notice(T.gameAdded);
    }
  }

  function accountDialog(forSupport) {
    const support = forSupport === true;
    const session = state.session;
    if (session.connected) {
      const staff = Boolean(session.staff);
      popup(staff ? T.quarnStaff : session.name || T.account);
      if (staff) {
        const seal = node('span', 'staffSeal', '✓');
        seal.title = T.verifiedStaff;
        seal.setAttribute('aria-label', T.verifiedStaff);
        const h2 = panel.querySelector('h2');
        h2.append(' ', seal);
      }
      panel.append(
        node('p', '', `${session.games.length}${T.purchasesSuffix}`),
        wrap(
          'stack accountActions',
          btn(staff ? T.staffInbox : T.supportTickets, () => support.openSupport(), '', 'chat'),
          btn(T.community, () => community.openCommunity(0), '', 'chat'),
          btn(T.manageAccount, () => openStorePanel(), '', 'user'),
        ),
        wrap(
          'pair end',
          btn(
            T.syncLibrary,
            async () => {
              hide();
              await storeTask('refresh');
            },
            'main',
            'refresh',
          ),
          btn(T.disconnect, () => {
            if (state.activeDownload) {
              notice(T.finishDownloadFirst);
              return;
            }
            confirmAction(T.disconnectTitle, T.disconnectText, T.disconnect, () => storeTask('disconnect'), true);
          }),
        ),
      );
      return;
    }
    popup(support ? T.signInForSupport : T.connectAccount, 'accountForm');
    const input = node('input');
    input.type = 'password';
    input.autocomplete = 'off';
    input.placeholder = T.codePlaceholder;
    input.setAttribute('aria-label', T.codePlaceholder);
    input.spellcheck = false;
    const connect = btn(
      T.connect,
      async () => {
        const code = input.value.trim();
        if (!isSignInCode(code)) {
          notice(T.pasteFullCode);
          return;
        }
        input.value = '';
        hide();
        notice(T.connecting);
        await signIn(code, support);
      },
      'main',
      'link',
    );
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        connect.click();
      }
    });
    panel.append(
      node('p', '', T.signInHelp),
      btn(T.signInButton, () => openStorePanel(), 'wide', 'user'),
      wrap('pair codeRow', input, connect),
    );
    if (state.storeError) {
      panel.append(
        wrap('storeProblem', node('small', '', state.storeError), btn(T.checkConnection, connectionDialog, 'link')),
      );
    }
  }

  async function signIn(code, forSupport, emailCode = '', trust = false) {
    try {
      await storeTask('connect', 0, connectCode(code, emailCode, trust));
    } catch (err) {
      if (!isVerification(failureText(err))) throw err;
      verifyDialog(code, forSupport, Boolean(emailCode), trust);
      return;
    }
    go('library');
    if (forSupport === true) support.openSupport();
    else notice(T.accountConnected);
  }

  function verifyDialog(code, forSupport, retried, trust) {
    popup(T.verifyTitle, 'verify');
    const input = node('input');
    input.type = 'password';
    input.inputMode = 'numeric';
    input.maxLength = 8;
    input.autocomplete = 'one-time-code';
    input.placeholder = T.emailPlaceholder;
    input.setAttribute('aria-label', T.emailPlaceholder);
    const box = node('input');
    box.type = 'checkbox';
    box.checked = trust;
    const label = node('label', 'pair');
    label.append(box, node('span', '', T.trustInstallation));
    const verify = btn(
      T.verifyAndConnect,
      async () => {
        const digits = input.value;
        if (!isEmailCode(digits)) {
          notice(T.enterEightDigits);
          return;
        }
        input.value = '';
        const keep = box.checked;
        hide();
        await signIn(code, forSupport, digits, keep);
      },
      'main',
    );
    input.addEventListener('keydown', (e) => {
      if (e.key === 'Enter') {
        e.preventDefault();
        verify.click();
      }
    });
    panel.append(node('p', '', retried ? T.codeRejected : T.newInstallation), input, label, wrap('pair end', verify));
    input.focus();
  }

  return {
    checkStatus,
    connectionDialog,
    drawStatus,
    actionCall,
    storeTask,
    openStorePanel,
    accountDialog,
    signIn,
  };
}
