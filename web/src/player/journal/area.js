// The monthly journal of play.
import { createJournal } from './view.js';
import { formatPlayed } from '../../library/rules.js';

export const area = {
  name: 'journal',
  needs: ['ui', 'clock', 'state', 'local', 'player', 'art', 'library'],
  gives: ['journal'],
  build: ({ ui, clock, state, local, player, art, library }) => ({
    journal: createJournal({
      ...ui,
      clock,
      all: local.all,
      sessions: player.log.sessions,
      added: state.added,
      seconds: state.seconds,
      formatPlayed,
      profile: art.profile,
      details: library.details,
    }),
  }),
};
