// Keys for the game: the keyboard, a touch device's own keyboard for typed
// lines, taps on the screen and the key bar, all through one queue as the
// machine's key numbers; and the game's waits, which a queued key ends.
// Keys are taken only while a game is played.
const keys = (() => {
  const { $, exposed } = shared;
  const { canvas, codeOfCharacter, onCursorDrawn } = screen;
  const { wakeAudio } = sound;

  const KEY_QUEUE_LIMIT = 256;
  const BACKSPACE = 8;
  const SPACE = 32;

  const nameInput = $('name-input');
  const keyQueue = [];
  let keyWaiter = null;

  const EXTENDED = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
    Insert: 82, Delete: 83,
  };
  const ORDINARY = { Escape: 27, Enter: 13, Backspace: BACKSPACE, Tab: 9 };

  // A key as the machine's number for it: code, or scan code times 256.
  function keyNumber(name) {
    const f = /^F([1-9]|10)$/.exec(name);
    if (f) return (58 + Number(f[1])) * 256;
    if (name in EXTENDED) return EXTENDED[name] * 256;
    if (name in ORDINARY) return ORDINARY[name];
    if ([...name].length !== 1) return -1;
    const point = name.codePointAt(0);
    if (point >= 32 && point < 127) return point;
    return codeOfCharacter(point);
  }

  function queueKey(number) {
    if (number < 0 || exposed.state !== 'playing') return false;
    if (keyQueue.length < KEY_QUEUE_LIMIT) keyQueue.push(number);
    wakeAudio();
    if (keyWaiter) keyWaiter();
    return true;
  }

  // A key by its name in the browser ("F1", "Enter", " ", "a"); whether it was taken.
  function queueNamedKey(name) {
    return queueKey(keyNumber(name));
  }

  // The next key for the game; -1 for none.
  function nextKey() {
    return keyQueue.length > 0 ? keyQueue.shift() : -1;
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
      queueKey(BACKSPACE);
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
      queueKey(SPACE);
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

  // Resolves on the deadline, or at once when a key is queued or comes.
  function wait(milliseconds, forKey) {
    return new Promise((resolve) => {
      let timer = 0;
      const done = () => {
        if (timer) clearTimeout(timer);
        if (keyWaiter === done) keyWaiter = null;
        resolve();
      };
      if (forKey && keyQueue.length > 0) {
        soon(done);
        return;
      }
      if (forKey) keyWaiter = done;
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

  return { queueNamedKey, nextKey, clearKeys, putKeyboardAway, wait };
})();
