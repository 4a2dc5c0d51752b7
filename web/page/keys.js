// Keys for the game: the keyboard, a touch device's own keyboard for typed
// lines, taps on the screen and the key bar, all through one queue by their
// names in the machine's key table (the browser's names: "F1", "Enter", "a"),
// which the machine tells the page at the start; and the game's waits, which
// a queued key (or anything else for the game) ends. Keys are taken only
// while a game is played.
const keys = (() => {
  const { $, exposed } = shared;
  const { canvas, onCursorDrawn } = screen;
  const { wakeAudio } = sound;

  const KEY_QUEUE_LIMIT = 256;

  const nameInput = $('name-input');
  const keyQueue = [];
  let knownKeys = new Set();  // the machine's key names
  let waiter = null;
  let otherInput = () => false;

  // The names of the machine's keys, told at the start.
  function introduce(keyNames) {
    knownKeys = new Set(keyNames);
  }

  // A key by its name in the browser ("F1", "Enter", " ", "a"); whether it
  // was taken: the machine has such a key and a game is played.
  function queueNamedKey(name) {
    if (!knownKeys.has(name) || exposed.state !== 'playing') return false;
    if (keyQueue.length < KEY_QUEUE_LIMIT) keyQueue.push(name);
    wakeAudio();
    wake();
    return true;
  }

  // The next key's name for the game; null for none.
  function nextKey() {
    return keyQueue.length > 0 ? keyQueue.shift() : null;
  }

  // A new game starts with no keys pressed before it.
  function clearKeys() {
    keyQueue.length = 0;
  }

  document.addEventListener('keydown', (event) => {
    if (exposed.state !== 'playing') return;
    // AltGr (Ctrl+Alt on some systems) types the letters of many keyboards;
    // other Ctrl and Meta keys stay the browser's.
    const altGraph = event.getModifierState('AltGraph');
    if ((event.ctrlKey || event.metaKey) && !altGraph) return;
    // The terminal drops Shift+Tab's sequence; here it moves the focus as usual.
    if (event.key === 'Tab' && event.shiftKey) return;
    let name = event.key;
    if (event.altKey && !altGraph) {
      // Alt+1 .. Alt+0 are F1 .. F10, as on the terminal.
      const digit = /^Digit([0-9])$/.exec(event.code);
      if (!digit) return;
      name = `F${digit[1] === '0' ? 10 : digit[1]}`;
    }
    if (queueNamedKey(name)) event.preventDefault();
  });

  // A touch device's own keyboard, for the name prompt: what it types arrives
  // as input on a hidden field, which keeps one blank so that a Backspace
  // shows as the blank gone.
  const FIELD_REST = ' ';
  nameInput.value = FIELD_REST;
  nameInput.addEventListener('input', () => {
    const value = nameInput.value;
    if (value.length < FIELD_REST.length) {
      queueNamedKey('Backspace');
    } else {
      for (const character of value.slice(FIELD_REST.length)) queueNamedKey(character);
    }
    nameInput.value = FIELD_REST;
  });
  const touchScreen = window.matchMedia('(pointer: coarse)').matches;
  onCursorDrawn(() => {
    if (touchScreen && document.activeElement !== nameInput) nameInput.focus({ preventScroll: true });
  });

  // The game no longer reads a line: a touch device's keyboard goes away.
  function putKeyboardAway() {
    nameInput.blur();
  }

  // A tap on the screen is any key (a blank); while a line is typed it opens
  // the keyboard instead.
  canvas.addEventListener('pointerdown', (event) => {
    if (exposed.state !== 'playing') return;
    event.preventDefault();
    if (exposed.cursor && touchScreen) {
      nameInput.focus({ preventScroll: true });
    } else {
      queueNamedKey(' ');
    }
  });

  for (const button of $('key-bar').querySelectorAll('button')) {
    // The buttons never take the focus, so Enter on the keyboard is never a click.
    // A press is taken when the finger or the mouse goes down, as a key is;
    // a click without a pointer (a screen reader's) is taken on the click.
    button.addEventListener('mousedown', (event) => event.preventDefault());
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();
      queueNamedKey(button.dataset.key);
    });
    button.addEventListener('click', (event) => {
      if (event.detail === 0) queueNamedKey(button.dataset.key);
    });
  }

  // ------------------------------------------------------------ waits

  // Something other than a key that ends a wait for input: `pending()` says
  // whether it has something now, and its source calls wake() when it comes.
  function alsoWaitFor(pending) {
    otherInput = pending;
  }

  function wake() {
    if (waiter) waiter();
  }

  // Resolves on the deadline, or at once when a key (or other input) is
  // queued or comes.
  function wait(milliseconds, forInput) {
    return new Promise((resolve) => {
      let timer = 0;
      const done = () => {
        if (timer) clearTimeout(timer);
        if (waiter === done) waiter = null;
        resolve();
      };
      if (forInput && (keyQueue.length > 0 || otherInput())) {
        soon(done);
        return;
      }
      if (forInput) waiter = done;
      if (Number.isFinite(milliseconds)) {
        if (milliseconds <= 0) soon(done);
        else timer = setTimeout(done, milliseconds);
      }
    });
  }

  // The next turn of the event loop, without a timer's clamping.
  const channel = new MessageChannel();
  const soonQueue = [];
  channel.port1.onmessage = () => soonQueue.shift()();
  function soon(callback) {
    soonQueue.push(callback);
    channel.port2.postMessage(0);
  }

  return { introduce, queueNamedKey, nextKey, clearKeys, putKeyboardAway, alsoWaitFor, wake, wait };
})();
