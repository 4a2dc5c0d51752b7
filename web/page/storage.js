// What the page keeps in the browser: the game in progress, as the game
// saved it (one character a byte), and the start panel's last choices.
// One window of the page keeps the game: the first to take the save's lock.
// Another plays on without touching the save, and says so at the end, until
// the first is closed and the lock passes to it. A browser that refuses to
// store something never stops the game.
const storage = (() => {
  const SAVE_KEY = 'quendarilo.save';
  const SAVE_LOCK = 'quendarilo.save';
  const SETTINGS_KEY = 'quendarilo.settings';

  let saveLock = 'held';  // a browser without locks lets every window keep its game
  if (navigator.locks) {
    saveLock = 'asked';
    const hold = () => {
      saveLock = 'held';
      return new Promise(() => {});
    };
    // A page where locks cannot be taken (an opaque origin) keeps its game.
    const keep = () => {
      saveLock = 'held';
    };
    navigator.locks.request(SAVE_LOCK, { ifAvailable: true }, (lock) => {
      if (lock) return hold();
      saveLock = 'elsewhere';
      navigator.locks.request(SAVE_LOCK, hold).catch(keep);
      return undefined;
    }).catch(keep);
  }
  const keptElsewhere = () => saveLock === 'elsewhere';

  // Whether this window keeps the game in progress: 'held', or 'asked' and
  // 'elsewhere' while another window of the page keeps its own.
  function saveLockState() {
    return saveLock;
  }

  // What keepSave answers (the game reads them by these names).
  const KEPT = 'kept';
  const REFUSED = 'refused';  // by the browser
  const ELSEWHERE = 'elsewhere';  // another window keeps its own game

  // Never throws.
  function keepSave(bytes) {
    if (keptElsewhere()) return ELSEWHERE;
    let text = '';
    for (let at = 0; at < bytes.length; at += 8192) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
    }
    try {
      localStorage.setItem(SAVE_KEY, text);
      return KEPT;
    } catch (error) {
      return REFUSED;
    }
  }

  function discardSave() {
    if (keptElsewhere()) return;
    try {
      localStorage.removeItem(SAVE_KEY);
    } catch (error) {
      // Storage that cannot be reached holds nothing of ours.
    }
  }

  // copy(text) hands the saved text to the game; -1 when there is none.
  function keptSave(copy) {
    let text = null;
    try {
      text = localStorage.getItem(SAVE_KEY);
    } catch (error) {
      // Storage that cannot be read: nothing to go on with.
    }
    return text === null ? -1 : copy(text);
  }

  // The panel's last choices, {name: value}, as remembered: untrusted, each
  // to be checked against the panel's own values; {} when none can be read.
  function rememberedSettings() {
    try {
      const saved = JSON.parse(localStorage.getItem(SETTINGS_KEY) || '{}');
      return saved !== null && typeof saved === 'object' ? saved : {};
    } catch (error) {
      return {};
    }
  }

  function rememberSettings(settings) {
    try {
      localStorage.setItem(SETTINGS_KEY, JSON.stringify(settings));
    } catch (error) {
      // Private windows may refuse; the choice is only not remembered.
    }
  }

  return { saveLockState, keepSave, discardSave, keptSave, rememberedSettings, rememberSettings };
})();
