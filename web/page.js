// The page around the game: draws the machine's visible page on the canvas,
// keeps the screen's text for screen readers, queues the keys, sounds the
// tones and runs the start panel. The game (quendarilo.js and its wasm) calls
// in here through Module.page; nothing here calls into the game, which may be
// asleep in one of its waits.
'use strict';

(function () {
  const ROWS = 25;
  const GLYPH_WIDTH = 8;
  const GLYPH_HEIGHT = 16;
  const MARGIN = 16;  // the border around the text, in canvas pixels
  const TEXT_WIDTH = 640;
  const TEXT_HEIGHT = ROWS * GLYPH_HEIGHT;
  const BLINK_HALF_PERIOD_MS = 250;  // as the terminal blinks
  const KEY_QUEUE_LIMIT = 256;
  const AUDIO_REST_MS = 1000;  // the audio is suspended after this long without a tone
  const VOLUME = 0.08;

  // The exact and readable colours come from the game; this is a fixed
  // theme of clearer colours for palette=terminal, as the browser has no
  // terminal theme to borrow.
  const THEME = ['#000000', '#3465a4', '#4e9a06', '#06989a', '#cc0000', '#75507b', '#c4a000', '#d3d7cf',
    '#555753', '#729fcf', '#8ae234', '#34e2e2', '#ef2929', '#ad7fa8', '#fce94f', '#eeeeec'];

  const PARAMETERS = ['computer', 'level', 'log', 'marks', 'palette', 'speed'];
  const CHECKBOXES = ['log', 'marks'];
  const STORAGE_KEY = 'quendarilo.settings';

  const $ = (id) => document.getElementById(id);
  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  // Blinking cells in their shown phase (and the typing cursor) are drawn on
  // a layer over the screen whose opacity the browser's compositor switches
  // on the machine's clock: a blinking screen costs the page no work at all.
  const blinkLayer = $('blink-layer');
  const blinkContext = blinkLayer.getContext('2d');
  const screenText = $('screen-text');
  const message = $('message');
  const panel = $('start-panel');
  const playButton = $('play');
  const nameInput = $('name-input');

  const exposed = {
    state: 'start',
    frames: 0,
    blinks: 0,
    tones: [],
    mode: 40,
    border: 0,
    cursor: null,
    palette: 'exact',  // the palette of the game shown: exact, readable or terminal
    press: (name) => queueNamedKey(name),
    text: () => screenText.textContent,
    // The audio context's state: 'none' before the first gesture, then
    // 'running' while tones sound and 'suspended' at rest.
    get audio() {
      return audio ? audio.state : 'none';
    },
    // Whether this window keeps the game in progress: 'held', or 'asked'
    // and 'elsewhere' while another window of the page keeps its own.
    get saveLock() {
      return saveLock;
    },
  };
  window.quendarilo = exposed;

  // ------------------------------------------------------------ glyphs

  let unicodeOf = null;  // code page 437 -> code point, from the game
  const codeOf = new Map();  // code point -> code, for typed letters
  let glyphMask = null;  // a canvas of 256 glyphs, white on transparent
  const tinted = new Map();  // colour -> the glyphs in it
  let glyphBits = null;
  let glyphsSettled = false;

  fetch('glyphs.bin').then((response) => (response.ok ? response.arrayBuffer() : null))
    .then((buffer) => {
      if (buffer && buffer.byteLength === 256 * GLYPH_HEIGHT) glyphBits = new Uint8Array(buffer);
    }, () => {})
    .then(() => {
      glyphsSettled = true;
      buildGlyphs();
    });

  function buildGlyphs() {
    if (!glyphsSettled || !unicodeOf) return;
    const mask = document.createElement('canvas');
    mask.width = 256 * GLYPH_WIDTH;
    mask.height = GLYPH_HEIGHT;
    const maskContext = mask.getContext('2d');
    if (glyphBits) {
      const image = maskContext.createImageData(mask.width, mask.height);
      for (let code = 0; code < 256; ++code) {
        for (let y = 0; y < GLYPH_HEIGHT; ++y) {
          const bits = glyphBits[code * GLYPH_HEIGHT + y];
          for (let x = 0; x < GLYPH_WIDTH; ++x) {
            if (bits & (0x80 >> x)) {
              const at = (y * mask.width + code * GLYPH_WIDTH + x) * 4;
              image.data[at] = image.data[at + 1] = image.data[at + 2] = image.data[at + 3] = 255;
            }
          }
        }
      }
      maskContext.putImageData(image, 0, 0);
    } else {
      // No glyph file: the browser's monospace font stands in.
      maskContext.fillStyle = '#fff';
      maskContext.font = '13px monospace';
      maskContext.textBaseline = 'middle';
      maskContext.textAlign = 'center';
      for (let code = 1; code < 255; ++code) {
        maskContext.fillText(String.fromCodePoint(unicodeOf[code]), code * GLYPH_WIDTH + GLYPH_WIDTH / 2,
          GLYPH_HEIGHT / 2 + 1, GLYPH_WIDTH);
      }
    }
    glyphMask = mask;
    tinted.clear();
    redrawAll = true;
    draw();
  }

  function glyphsIn(colour) {
    let sheet = tinted.get(colour);
    if (!sheet) {
      sheet = document.createElement('canvas');
      sheet.width = glyphMask.width;
      sheet.height = glyphMask.height;
      const sheetContext = sheet.getContext('2d');
      sheetContext.drawImage(glyphMask, 0, 0);
      sheetContext.globalCompositeOperation = 'source-in';
      sheetContext.fillStyle = colour;
      sheetContext.fillRect(0, 0, sheet.width, sheet.height);
      tinted.set(colour, sheet);
    }
    return sheet;
  }

  // ------------------------------------------------------------ screen

  // Foregrounds and backgrounds (the border too), as CSS colours; set by the game.
  let foregrounds = THEME;
  let backgrounds = THEME;
  // What the game handed over last, and what the canvas shows.
  let pending = null;  // {cells, width, border, cursorRow, cursorColumn}
  let shown = null;
  let redrawAll = true;
  let blinkAnimation = null;
  let cursorPhase = true;

  canvas.width = blinkLayer.width = TEXT_WIDTH + 2 * MARGIN;
  canvas.height = blinkLayer.height = TEXT_HEIGHT + 2 * MARGIN;
  context.imageSmoothingEnabled = false;
  blinkContext.imageSmoothingEnabled = false;
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);

  // A cell on the screen as it looks when blinking cells are hidden, and on
  // the blink layer what shows over it in the other phase.
  function drawCell(screen, index, isCursor) {
    const width = screen.width;
    const cellWidth = TEXT_WIDTH / width;
    const x = MARGIN + (index % width) * cellWidth;
    const y = MARGIN + Math.floor(index / width) * GLYPH_HEIGHT;
    const attr = screen.cells[index * 3 + 1];
    const foreground = foregrounds[attr & 0x0f];
    const background = backgrounds[(attr >> 4) & 0x07];
    const blinks = (attr & 0x80) !== 0;
    context.fillStyle = background;
    context.fillRect(x, y, cellWidth, GLYPH_HEIGHT);
    if (!blinks) drawGlyph(context, screen, index, foreground, x, y, cellWidth);
    blinkContext.clearRect(x, y, cellWidth, GLYPH_HEIGHT);
    if (blinks) {
      blinkContext.fillStyle = background;
      blinkContext.fillRect(x, y, cellWidth, GLYPH_HEIGHT);
      drawGlyph(blinkContext, screen, index, foreground, x, y, cellWidth);
    }
    if (isCursor) {
      blinkContext.fillStyle = foreground;
      blinkContext.fillRect(x, y + GLYPH_HEIGHT - 3, cellWidth, 2);
    }
  }

  function drawGlyph(target, screen, index, foreground, x, y, cellWidth) {
    const glyph = screen.cells[index * 3 + 2];
    target.drawImage(glyphsIn(foreground), glyph * GLYPH_WIDTH, 0, GLYPH_WIDTH, GLYPH_HEIGHT, x, y, cellWidth,
      GLYPH_HEIGHT);
  }

  function drawBorder(colour) {
    context.fillStyle = backgrounds[colour];
    context.fillRect(0, 0, canvas.width, MARGIN);
    context.fillRect(0, MARGIN + TEXT_HEIGHT, canvas.width, MARGIN);
    context.fillRect(0, MARGIN, MARGIN, TEXT_HEIGHT);
    context.fillRect(MARGIN + TEXT_WIDTH, MARGIN, MARGIN, TEXT_HEIGHT);
  }

  function cursorIndex(screen) {
    return screen.cursorRow > 0 ? (screen.cursorRow - 1) * screen.width + screen.cursorColumn - 1 : -1;
  }

  function draw() {
    if (!pending || !glyphMask) return;
    const next = pending;
    const all = redrawAll || !shown || shown.width !== next.width;
    if (all || shown.border !== next.border) drawBorder(next.border);
    const count = next.width * ROWS;
    const oldCursor = shown && !all ? cursorIndex(shown) : -1;
    const newCursor = cursorIndex(next);
    let textChanged = all;
    let blinks = false;
    if (all) blinkContext.clearRect(0, 0, blinkLayer.width, blinkLayer.height);
    for (let index = 0; index < count; ++index) {
      const at = index * 3;
      const changed = all || next.cells[at + 1] !== shown.cells[at + 1] || next.cells[at + 2] !== shown.cells[at + 2];
      if (!all && next.cells[at] !== shown.cells[at]) textChanged = true;
      if (changed || index === oldCursor || index === newCursor) drawCell(next, index, index === newCursor);
      if (next.cells[at + 1] & 0x80) blinks = true;
    }
    if (textChanged) writeText(next);
    shown = next;
    redrawAll = false;
    exposed.frames += 1;
    exposed.mode = next.width;
    exposed.border = next.border;
    exposed.cursor = newCursor >= 0 ? { row: next.cursorRow, column: next.cursorColumn } : null;
    if (newCursor >= 0) offerKeyboard();
    blinkWhile(blinks || newCursor >= 0);
  }

  function writeText(screen) {
    const lines = [];
    for (let row = 0; row < ROWS; ++row) {
      let line = '';
      for (let column = 0; column < screen.width; ++column) {
        line += String.fromCodePoint(unicodeOf[screen.cells[(row * screen.width + column) * 3]]);
      }
      lines.push(line);
    }
    screenText.textContent = lines.join('\n');
  }

  // The layer is shown in the first half of each blink period of the
  // machine's clock (performance.now(), which the document's timeline counts
  // from the same origin) and hidden in the second; the animation runs only
  // while something blinks.
  function blinkWhile(needed) {
    if (!needed) {
      if (blinkAnimation) blinkAnimation.cancel();
      blinkAnimation = null;
      return;
    }
    if (blinkAnimation) return;
    blinkAnimation = blinkLayer.animate(
      [{ opacity: 1 }, { opacity: 1, offset: 0.5 }, { opacity: 0, offset: 0.5 }, { opacity: 0 }],
      { duration: 2 * BLINK_HALF_PERIOD_MS, iterations: Infinity },
    );
    blinkAnimation.startTime = 0;
    exposed.blinks += 1;
  }

  // Whole multiples of the canvas in device pixels where one fills most of
  // the room, else the largest size that fits; never smoothed either way.
  // The log panel, when shown, takes its room first: beside the screen, or
  // below it where that leaves the screen larger (a narrow window).
  function fitScreen() {
    const ratio = window.devicePixelRatio || 1;
    const holder = $('screen-holder');
    const room = holder.getBoundingClientRect();
    const width = Math.max(1, room.width);
    const height = Math.max(1, window.innerHeight - $('key-bar').offsetHeight - 8);
    const fits = (w, h) => Math.max(0, Math.min((w * ratio) / canvas.width, (h * ratio) / canvas.height));
    const logShown = !logPanel.hidden;
    const besideScale = fits(width - (logShown ? LOG_BESIDE_WIDTH + LOG_GAP : 0), height);
    const belowScale = fits(width, height - LOG_BELOW_HEIGHT - LOG_GAP);
    const below = logShown && belowScale > besideScale;
    holder.classList.toggle('log-below', below);
    let scale = below ? belowScale : besideScale;
    if (scale <= 0) scale = fits(width, height);
    const whole = Math.floor(scale);
    if (whole >= 1 && whole / scale >= 0.8) scale = whole;
    const shownWidth = (canvas.width * scale) / ratio;
    const shownHeight = (canvas.height * scale) / ratio;
    for (const layer of [canvas, blinkLayer]) {
      layer.style.width = `${shownWidth}px`;
      layer.style.height = `${shownHeight}px`;
    }
    logPanel.style.width = below ? `${shownWidth}px` : `${LOG_BESIDE_WIDTH}px`;
    logPanel.style.height = below ? `${LOG_BELOW_HEIGHT}px` : `${shownHeight}px`;
    // A new size keeps the latest line in view.
    logPanel.scrollTop = logPanel.scrollHeight;
  }
  window.addEventListener('resize', fitScreen);

  // ------------------------------------------------------------ the log

  // The game's account of each roll, move, capture and finish, in a panel
  // beside the screen (never on it), the newest line at the bottom and in
  // view. A polite live region: a screen reader says each line as it comes,
  // after what it is saying.
  const LOG_LINES_KEPT = 500;
  const LOG_BESIDE_WIDTH = 240;  // CSS pixels
  const LOG_BELOW_HEIGHT = 120;
  const LOG_GAP = 8;
  const logPanel = $('log-panel');

  function showLog(shown) {
    logPanel.replaceChildren();
    logPanel.hidden = !shown;
    fitScreen();
  }

  function addLogLine(text) {
    if (logPanel.hidden) return;
    const line = document.createElement('div');
    line.textContent = text;
    logPanel.append(line);
    while (logPanel.childElementCount > LOG_LINES_KEPT) logPanel.firstElementChild.remove();
    logPanel.scrollTop = logPanel.scrollHeight;
  }

  // ------------------------------------------------------------ keys

  const keyQueue = [];
  let keyWaiter = null;

  const EXTENDED = {
    ArrowUp: 72, ArrowDown: 80, ArrowLeft: 75, ArrowRight: 77, Home: 71, End: 79, PageUp: 73, PageDown: 81,
    Insert: 82, Delete: 83,
  };
  const ORDINARY = { Escape: 27, Enter: 13, Backspace: 8, Tab: 9 };

  // A key as the machine's number for it: code, or scan code times 256.
  function keyNumber(name) {
    const f = /^F([1-9]|10)$/.exec(name);
    if (f) return (58 + Number(f[1])) * 256;
    if (name in EXTENDED) return EXTENDED[name] * 256;
    if (name in ORDINARY) return ORDINARY[name];
    if ([...name].length !== 1) return -1;
    const point = name.codePointAt(0);
    if (point >= 32 && point < 127) return point;
    return codeOf.has(point) ? codeOf.get(point) : -1;
  }

  function queueKey(number) {
    if (number < 0 || exposed.state !== 'playing') return false;
    if (keyQueue.length < KEY_QUEUE_LIMIT) keyQueue.push(number);
    wakeAudio();
    if (keyWaiter) keyWaiter();
    return true;
  }

  function queueNamedKey(name) {
    return queueKey(keyNumber(name));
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
      queueKey(8);
    } else {
      for (const character of value.slice(FIELD_REST.length)) queueNamedKey(character);
    }
    nameInput.value = FIELD_REST;
  });
  const touchScreen = window.matchMedia('(pointer: coarse)').matches;
  function offerKeyboard() {
    if (touchScreen && document.activeElement !== nameInput) nameInput.focus({ preventScroll: true });
  }

  // A tap on the screen is any key (a blank); while a line is typed it opens
  // the keyboard instead.
  canvas.addEventListener('pointerdown', (event) => {
    if (exposed.state !== 'playing') return;
    event.preventDefault();
    if (exposed.cursor && touchScreen) {
      nameInput.focus({ preventScroll: true });
    } else {
      queueKey(32);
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

  // ------------------------------------------------------------ sound

  let audio = null;
  let gain = null;
  const sounding = new Set();
  let restTimer = 0;

  function startAudio() {
    if (audio || !window.AudioContext) return;
    audio = new AudioContext();
    gain = audio.createGain();
    gain.gain.value = VOLUME;
    gain.connect(audio.destination);
    // Started by a gesture, it rests until the first tone.
    restAudioWhenQuiet();
  }

  // A key press is a gesture too: the audio may start on it (after an
  // automatic start, or when the browser refused it before).
  function wakeAudio() {
    if (!audio) startAudio();
  }

  function tone(frequencyHz, startMs, durationMs) {
    exposed.tones.push({ frequencyHz, startMs, durationMs });
    if (exposed.tones.length > 10000) exposed.tones.splice(0, 5000);
    if (!audio) return;
    const now = performance.now();
    const lateMs = Math.max(0, now - startMs);
    const lengthMs = durationMs - lateMs;
    if (lengthMs <= 0) return;
    if (audio.state !== 'running') audio.resume();
    if (restTimer) clearTimeout(restTimer);
    restTimer = 0;
    const when = audio.currentTime + Math.max(0, startMs - now) / 1000;
    const oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = frequencyHz;
    oscillator.connect(gain);
    oscillator.start(when);
    oscillator.stop(when + lengthMs / 1000);
    sounding.add(oscillator);
    oscillator.onended = () => {
      sounding.delete(oscillator);
      oscillator.disconnect();
      restAudioWhenQuiet();
    };
  }

  function restAudioWhenQuiet() {
    if (sounding.size > 0 || restTimer) return;
    restTimer = setTimeout(() => {
      restTimer = 0;
      if (sounding.size === 0 && audio && audio.state === 'running') audio.suspend();
    }, AUDIO_REST_MS);
  }

  function stopTones() {
    for (const oscillator of sounding) oscillator.stop();
  }

  // ------------------------------------------------------------ the panel

  const controls = {
    computer: $('opt-computer'),
    level: $('opt-level'),
    log: $('opt-log'),
    marks: $('opt-marks'),
    palette: $('opt-palette'),
    speed: $('opt-speed'),
  };
  const query = new URLSearchParams(window.location.search);
  const autostart = query.get('autostart') === '1';
  query.delete('autostart');
  let playWaiter = null;
  let autostartPending = autostart;

  try {
    const saved = JSON.parse(localStorage.getItem(STORAGE_KEY) || '{}');
    for (const name of PARAMETERS) {
      if (!(name in saved)) continue;
      if (CHECKBOXES.includes(name)) controls[name].checked = saved[name] === '1';
      else if ([...controls[name].options].some((option) => option.value === saved[name])) {
        controls[name].value = saved[name];
      }
    }
  } catch (error) {
    // Nothing saved that can be read: the panel's defaults.
  }
  function levelShown() {
    controls.level.disabled = controls.computer.value === '0';
  }
  controls.computer.addEventListener('change', levelShown);
  levelShown();

  function panelSettings() {
    const settings = {
      computer: controls.computer.value,
      level: controls.level.value,
      log: controls.log.checked ? '1' : '0',
      marks: controls.marks.checked ? '1' : '0',
      palette: controls.palette.value,
      speed: controls.speed.value,
    };
    try {
      localStorage.setItem(STORAGE_KEY, JSON.stringify(settings));
    } catch (error) {
      // Private windows may refuse; the choice is only not remembered.
    }
    // The level goes with computer players only, as on the command line.
    if (settings.computer === '0') delete settings.level;
    return Object.entries(settings).map(([name, value]) => `${name}=${encodeURIComponent(value)}`).join('&');
  }

  function showPanel(shownNow) {
    panel.hidden = !shownNow;
    document.body.classList.toggle('playing', !shownNow);
  }

  panel.addEventListener('submit', (event) => {
    event.preventDefault();
    if (!playWaiter) return;
    startAudio();
    begin();
  });

  // `settings`: the answer to give in place of the panel's settings.
  function begin(settings) {
    const answer = playWaiter;
    playWaiter = null;
    exposed.state = 'playing';
    showPanel(false);
    keyQueue.length = 0;
    canvas.focus({ preventScroll: true });
    fitScreen();
    answer(settings ?? panelSettings());
  }

  function showMessage(text) {
    message.textContent = text;
    message.hidden = false;
  }

  // ------------------------------------------------------------ the saved game

  // The game in progress, as the game saved it: one character a byte.
  const SAVE_KEY = 'quendarilo.save';
  // One window of the page keeps the game: the first to take this lock.
  // Another plays on without touching the save, and says so at the end,
  // until the first is closed and the lock passes to it.
  const SAVE_LOCK = 'quendarilo.save';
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
  // Going on takes the saved game's settings; only the log is the panel's
  // (or the address's, when it goes on at once).
  function resumeAnswer() {
    return `resume=1&log=${controls.log.checked ? '1' : '0'}`;
  }
  if (query.get('log') === '0' || query.get('log') === '1') controls.log.checked = query.get('log') === '1';
  const savedGameLine = $('saved-game');
  const goOnButton = $('go-on');
  const saveNote = $('save-note');
  const resumeAsked = query.get('resume') === '1';
  let goOnOffered = false;

  goOnButton.addEventListener('click', () => {
    if (!playWaiter || !goOnOffered) return;
    startAudio();
    begin(resumeAnswer());
  });

  function showLine(element, text) {
    element.textContent = text;
    element.hidden = text === '';
  }

  const savedGamePage = {
    // Never throws: 0 kept, 1 refused by the browser, 2 kept by another window.
    keepSave(bytes) {
      if (keptElsewhere()) return 2;
      let text = '';
      for (let at = 0; at < bytes.length; at += 8192) {
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 8192));
      }
      try {
        localStorage.setItem(SAVE_KEY, text);
        return 0;
      } catch (error) {
        return 1;
      }
    },
    discardSave() {
      if (keptElsewhere()) return;
      try {
        localStorage.removeItem(SAVE_KEY);
      } catch (error) {
        // Storage that cannot be reached holds nothing of ours.
      }
    },
    // copy(text) hands the saved text to the game; -1 when there is none.
    keptSave(copy) {
      let text = null;
      try {
        text = localStorage.getItem(SAVE_KEY);
      } catch (error) {
        // Storage that cannot be read: nothing to go on with.
      }
      return text === null ? -1 : copy(text);
    },
    offerKeptGame(canGoOn, line, note) {
      goOnOffered = canGoOn;
      goOnButton.hidden = !canGoOn;
      panel.classList.toggle('with-saved-game', canGoOn);
      showLine(savedGameLine, line);
      showLine(saveNote, note);
    },
  };

  // ------------------------------------------------------------ for the game

  const page = {
    setup(paletteName, colours, glyphTable, logShown) {
      const hex = (at) => `#${[...colours.slice(at, at + 3)].map((c) => c.toString(16).padStart(2, '0')).join('')}`;
      const exact = (first) => Array.from({ length: 16 }, (_, colour) => hex((first + colour) * 3));
      foregrounds = paletteName === 'terminal' ? THEME : exact(0);
      backgrounds = paletteName === 'terminal' ? THEME : exact(16);
      exposed.palette = paletteName;
      showLog(logShown);
      tinted.clear();
      redrawAll = true;
      if (!unicodeOf) {
        unicodeOf = Array.from(glyphTable);
        unicodeOf.forEach((point, code) => {
          if (code >= 128 && !codeOf.has(point)) codeOf.set(point, code);
        });
        buildGlyphs();
      }
    },
    present(cells, width, border, cursorRow, cursorColumn) {
      pending = { cells, width, border, cursorRow, cursorColumn };
      // Drawn at once, so a key's answer is on the canvas when the browser
      // next paints; the game hands over a page only when it changed.
      draw();
    },
    nextKey() {
      return keyQueue.length > 0 ? keyQueue.shift() : -1;
    },
    log: addLogLine,
    wait,
    tone,
    stopTones,
    address() {
      return [...query].map(([name, value]) => `${encodeURIComponent(name)}=${encodeURIComponent(value)}`).join('&');
    },
    refuse(line) {
      exposed.state = 'error';
      showMessage(line);
      playButton.disabled = true;
    },
    offer(computer, easy, marks, paletteName, speed, logShown) {
      controls.computer.value = String(computer);
      controls.level.value = easy ? 'easy' : 'hard';
      controls.marks.checked = marks;
      controls.palette.value = paletteName;
      controls.speed.value = String(speed);
      controls.log.checked = logShown;
      levelShown();
    },
    waitForPlay() {
      return new Promise((resolve) => {
        playWaiter = resolve;
        if (autostartPending) {
          autostartPending = false;
          // Asked to go on with a saved game that is not there: the panel says so.
          if (!resumeAsked || goOnOffered) {
            begin(resumeAsked ? resumeAnswer() : undefined);
            return;
          }
        }
        showPanel(true);
        (goOnOffered ? goOnButton : playButton).focus();
      });
    },
    ended() {
      exposed.state = 'ended';
      exposed.cursor = null;
      nameInput.blur();
    },
    failed(text) {
      exposed.state = 'error';
      showMessage(`The game stopped: ${text}`);
      showPanel(false);
    },
  };

  Object.assign(page, savedGamePage);

  window.Module = {
    page,
    onAbort: (what) => page.failed(`${what}; reload the page to try again`),
    printErr: () => {},
  };

  const program = document.createElement('script');
  program.src = 'quendarilo.js';
  program.onerror = () => page.failed('the game could not be loaded; reload the page to try again');
  document.body.appendChild(program);

  fitScreen();
  if ('serviceWorker' in navigator && window.location.protocol.startsWith('http')) {
    window.addEventListener('load', () => navigator.serviceWorker.register('service-worker.js').catch(() => {}));
  }
}());
