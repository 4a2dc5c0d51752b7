// The page around the game, from its modules (web/page/, joined before this
// file into the one script the page loads): the screen, the keys, the sound,
// the move log, the start panel, the browser's storage and the seat of a game
// hosted elsewhere. Here are the two
// crossings: Module.page, what the game (quendarilo.js and its wasm) calls,
// and window.quendarilo, what tests and tools see. Nothing here calls into
// the game, which may be asleep in one of its waits.
const { exposed } = shared;

// window.quendarilo: the modules keep their members of it up to date; these
// four are asked of them.
Object.defineProperties(exposed, Object.getOwnPropertyDescriptors({
  press: (name) => keys.queueNamedKey(name),
  text: () => screen.text(),
  deliver: (bytes) => network.deliver(bytes),
  get audio() {
    return sound.audioState();
  },
  get saveLock() {
    return storage.saveLockState();
  },
}));
window.quendarilo = exposed;

const page = {
  introduce({ blinkHalfPeriodMs, glyphs, keyNames }) {
    screen.introduce(blinkHalfPeriodMs, glyphs);
    keys.introduce(keyNames);
  },
  setup(logShown) {
    log.showLog(logShown);
    screen.fit();
  },
  palette: screen.palette,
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
  joinLink: network.joinLink,
  beginSeat: panel.beginSeat,
  connect: network.connect,
  publish: network.publish,
  nextArrival: network.nextArrival,
  leave: network.leave,
  seatStatus: network.seatStatus,
  seatCounts: network.seatCounts,
  friendsOffered: network.friendsOffered,
  prepareHosting: network.prepareHosting,
  hostConnect: network.hostConnect,
  showLinks: network.showLinks,
  hideLinks: network.hideLinks,
  handOverAsked: network.handOverAsked,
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
