// The page's side of the store: the footer status and its check, the session copy, the one-at-a-
// time runner of store tasks, and the account dialog with sign-in and e-mail verification.
import { pageTexts } from '../base/texts.js';
import { emptySession } from '../base/state.js';
import { failureText } from '../base/kit.js';
import { isSignInCode, isEmailCode, connectCode, isVerification, accountInitial, badgeCount } from './codes.js';
import { storeRequests } from './requests.js';

// downloadState, runner and library are reached when used: their areas need the account first.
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
  downloadState,
  runner,
  library,
  render,
  go,
  moveNavLine,
  support,
  community,
}) {
  const requests = storeRequests(invoke);
  async function checkStatus() {
    if (state.statusChecking) return;
    state.statusChecking = true;
    state.storeStatus = pageTexts.checkingStore;
    drawStatus();
    try {
      await requests.status();
      state.storeStatus = pageTexts.storeOnline;
      state.storeError = '';
    } catch (err) {
      state.storeStatus = pageTexts.localMode;
      state.storeError = failureText(err);
    }
    state.statusChecking = false;
    drawStatus();
  }

  function connectionDialog() {
    popup(state.storeStatus);
    panel.append(
      node('p', '', state.storeError || pageTexts.connectionWorking),
      node('p', 'muted', pageTexts.localIndependent),
      wrap(
        'pair',
        btn(
          pageTexts.checkAgain,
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
    $('network').classList.toggle('online', state.storeStatus === pageTexts.storeOnline);

    const session = state.session;
    const account = $('account');
    if (session.connected) {
      account.replaceChildren(node('span', 'initial', accountInitial(session.name)));
      account.title = session.name || '';
    } else {
      account.replaceChildren(icon('user'));
      account.title = pageTexts.connectAccount;
    }
    const staff = Boolean(session.connected && session.staff);
    account.classList.toggle('verifiedStaff', staff);
    const support = $('support');
    support.querySelector('span').textContent = staff ? pageTexts.staffInbox : pageTexts.support;
    support.title = staff ? pageTexts.staffInboxTitle : pageTexts.supportTickets;
    support.setAttribute('aria-label', support.title);

    const count = badgeCount(state.queue, state.activeDownload);
    $('count').textContent = count ? String(count) : '';
    const transfer = $('transfer');
    transfer.hidden = count === 0;
    if (count) {
      const text = state.activeDownload
        ? `${state.activeDownload.title} · ${state.progressText}`
        : `${state.queue.length}${pageTexts.queuedSuffix}`;
      transfer.replaceChildren(icon('download'), node('span', '', text));
    } else {
      transfer.replaceChildren();
    }
    moveNavLine();
  }

  const actionCall = (operation, id = 0, code = '') => requests.action({ operation, id, code });

  async function storeTask(operation, id = 0, code = '') {
    if (state.storeBusy) throw new Error(pageTexts.storeBusy);
    state.storeBusy = true;
    try {
      state.session = await actionCall(operation, id, code);
      if (operation === 'connect' || operation === 'refresh') {
        state.storeStatus = pageTexts.storeOnline;
        state.storeError = '';
      } else if (operation === 'disconnect') {
        downloadState.clear();
        library.clearFilters();
      }
      return true;
    } catch (err) {
      const text = failureText(err);
      const expired = text.includes(pageTexts.sessionExpired);
      if ((operation === 'connect' && !state.session.connected) || expired) {
        await actionCall('disconnect').catch(() => {});
        state.session = emptySession();
        // Only an ended session takes the queue with it; a sign-in attempt from the signed-out
        // state keeps what the user had queued before.
        if (expired) downloadState.clear();
      }
      throw err;
    } finally {
      state.storeBusy = false;
      render();
      if (!state.activeDownload) runner.runQueue();
    }
  }

  async function openStorePanel(product) {
    const id = product === undefined ? null : product;
    const answer = await requests.storePanel({ product: id });
    if (answer === 'focused') {
      notice(pageTexts.focusedPanel);
      return;
    }
    if (answer === 'blocked') notice(pageTexts.blockedPanel);
    if (id !== null && state.session.connected && !state.storeBusy) {
      await storeTask('refresh');
      if (state.session.games.some((g) => g.id === id)) notice(pageTexts.gameAdded);
    }
  }

  function accountDialog(forSupport) {
    const askedForSupport = forSupport === true;
    const session = state.session;
    if (session.connected) {
      const staff = Boolean(session.staff);
      popup(staff ? pageTexts.quarnStaff : session.name || pageTexts.account);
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
          btn(staff ? pageTexts.staffInbox : pageTexts.supportTickets, () => support.openSupport(), '', 'chat'),
          btn(pageTexts.community, () => community.openCommunity(0), '', 'chat'),
          btn(pageTexts.manageAccount, () => openStorePanel(), '', 'user'),
        ),
        wrap(
          'pair end',
          btn(
            pageTexts.syncLibrary,
            async () => {
              hide();
              await storeTask('refresh');
            },
            'main',
            'refresh',
          ),
          btn(pageTexts.disconnect, () => {
            if (state.activeDownload) {
              notice(pageTexts.finishDownloadFirst);
              return;
            }
            confirmAction(
              pageTexts.disconnectTitle,
              pageTexts.disconnectText,
              pageTexts.disconnect,
              () => storeTask('disconnect'),
              true,
            );
          }),
        ),
      );
      return;
    }
    popup(askedForSupport ? pageTexts.signInForSupport : pageTexts.connectAccount, 'accountForm');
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
        hide();
        notice(pageTexts.connecting);
        await signIn(code, askedForSupport);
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
      node('p', '', pageTexts.signInHelp),
      btn(pageTexts.signInButton, () => openStorePanel(), 'wide', 'user'),
      wrap('pair codeRow', input, connect),
    );
    if (state.storeError) {
      panel.append(
        wrap(
          'storeProblem',
          node('small', '', state.storeError),
          btn(pageTexts.checkConnection, connectionDialog, 'link'),
        ),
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
    else notice(pageTexts.accountConnected);
  }

  function verifyDialog(code, forSupport, retried, trust) {
    popup(pageTexts.verifyTitle, 'verify');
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
          notice(pageTexts.enterEightDigits);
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
    panel.append(
      node('p', '', retried ? pageTexts.codeRejected : pageTexts.newInstallation),
      input,
      label,
      wrap('pair end', verify),
    );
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
