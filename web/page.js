// The page around the game, from its modules (page/): the screen, the keys,
// the sound, the move log, the start panel and the browser's storage. Here
// are the two crossings: Module.page, what the game (quendarilo.js and its
// wasm) calls, and window.quendarilo, what tests and tools see. Nothing here
// calls into the game, which may be asleep in one of its waits.
import { exposed } from './page/shared.js';
import * as screen from './page/screen.js';
import * as log from './page/log.js';
import * as keys from './page/keys.js';
import * as sound from './page/sound.js';
import * as storage from './page/storage.js';
import * as panel from './page/panel.js';

// The modules keep their members of it up to date; these are asked of them.
Object.defineProperties(exposed, Object.getOwnPropertyDescriptors({
  press: (name) => keys.queueNamedKey(name),
  text: () => screen.text(),
  get audio() {
    return sound.audioState();
  },
  get saveLock() {
    return storage.saveLockState();
  },
}));
window.quendarilo = exposed;

const page = {
  setup(paletteName, colours, glyphTable, logShown) {
    screen.setup(paletteName, colours, glyphTable);
    log.showLog(logShown);
    screen.fit();
  },
  present: screen.present,
  nextKey: keys.nextKey,
  log: log.addLogLine,
  wait: keys.wait,
  tone: sound.tone,
  stopTones: sound.stopTones,
  address: panel.address,
  refuse: panel.refuse,
  offer: panel.offer,
  waitForPlay: panel.waitForPlay,
  ended: panel.ended,
  failed: panel.failed,
  keepSave: storage.keepSave,
  discardSave: storage.discardSave,
  keptSave: storage.keptSave,
  offerKeptGame: panel.offerKeptGame,
};

window.Module = {
  page,
  onAbort: (what) => page.failed(`${what}; reload the page to try again`),
  printErr: () => {},
};

const program = document.createElement('script');
program.src = 'quendarilo.js';
program.onerror = () => page.failed('the game could not be loaded; reload the page to try again');
document.body.appendChild(program);

screen.fit();
if ('serviceWorker' in navigator && window.location.protocol.startsWith('http')) {
  window.addEventListener('load', () => navigator.serviceWorker.register('service-worker.js').catch(() => {}));
}
