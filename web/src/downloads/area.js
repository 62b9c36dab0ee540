// Downloads: the saved queue and history, the runner that drives the native download, and the
// downloads view with its delivery settings.
import { createDownloadState } from './state.js';
import { createQueueRunner } from './runner.js';
import { createDownloads } from './view.js';

export const area = {
  name: 'downloads',
  needs: ['ui', 'bridge', 'storage', 'state', 'clock', 'fx', 'navigation', 'local', 'account', 'art', 'importer'],
  uses: ['downloads', 'library'],
  gives: ['downloadState', 'runner', 'downloads'],
  build({ ui, bridge, storage, state, clock, fx, navigation, local, account, art, importer, downloads, library }) {
    const { invoke } = bridge;
    const { read, save } = storage;
    const { notice, modal } = ui;
    const { register, render, go } = navigation;
    const { storeTask, drawStatus } = account;
    const downloadState = createDownloadState({ state, invoke, read, save, notice, clock, render });
    const persist = downloadState.persistDownloads;
    const runner = createQueueRunner({
      state,
      invoke,
      notice,
      read,
      save,
      clock,
      modal,
      fx,
      persist,
      all: local.all,
      storeTask,
      render,
      go,
      downloads,
    });
    const { delivery, saveDelivery, deliveryOpen, findGame, queued, enqueue, runQueue, togglePause, cancel } = runner;
    return {
      downloadState,
      runner,
      downloads: createDownloads({
        ...ui,
        state,
        delivery,
        saveDelivery,
        deliveryOpen,
        findGame,
        queued,
        enqueue,
        runQueue,
        togglePause,
        cancel,
        persist,
        art,
        importer,
        storeTask,
        drawStatus,
        register,
        render,
        go,
        library,
      }),
    };
  },
};
