// The machine's visible page on the canvas, drawn with the glyph file's
// glyphs in the game's colours, as the game hands it over resolved (which
// glyph, which colours, whether it blinks: src/hosts/web/page_screen.h); its text for screen readers; the blinking
// cells and the typing cursor on a layer of their own; and the canvas's size
// in the window, beside or above the move log.
const screen = (() => {
  const { $, exposed, LOG_BELOW_HEIGHT, LOG_BESIDE_WIDTH, LOG_GAP } = shared;
  const { logShown, placeLog } = log;

  const ROWS = 25;
  const GLYPH_WIDTH = 8;
  const GLYPH_HEIGHT = 16;
  const MARGIN = 16;  // the border around the text, in canvas pixels
  const TEXT_WIDTH = 640;
  const TEXT_HEIGHT = ROWS * GLYPH_HEIGHT;

  // The exact and readable colours come from the game; this is a fixed
  // theme of clearer colours for palette=terminal, as the browser has no
  // terminal theme to borrow.
  const THEME = ['#000000', '#3465a4', '#4e9a06', '#06989a', '#cc0000', '#75507b', '#c4a000', '#d3d7cf',
    '#555753', '#729fcf', '#8ae234', '#34e2e2', '#ef2929', '#ad7fa8', '#fce94f', '#eeeeec'];

  const canvas = $('screen');
  const context = canvas.getContext('2d', { alpha: false });
  // Blinking cells in their shown phase (and the typing cursor) are drawn on
  // a layer over the screen whose opacity the browser's compositor switches
  // on the machine's clock: a blinking screen costs the page no work at all.
  const blinkLayer = $('blink-layer');
  const blinkContext = blinkLayer.getContext('2d');
  const screenText = $('screen-text');

  // ------------------------------------------------------------ glyphs

  let unicodeOf = null;  // code page 437 -> code point, from the game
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
  let blinkHalfPeriod = 0;  // milliseconds, from the machine
  // What the game handed over last (see present), and what the canvas shows.
  let pending = null;
  let pendingText = null;
  let shown = null;
  let redrawAll = true;
  let blinkAnimation = null;
  let cursorDrawn = () => {};

  canvas.width = blinkLayer.width = TEXT_WIDTH + 2 * MARGIN;
  canvas.height = blinkLayer.height = TEXT_HEIGHT + 2 * MARGIN;
  context.imageSmoothingEnabled = false;
  blinkContext.imageSmoothingEnabled = false;
  context.fillStyle = '#000';
  context.fillRect(0, 0, canvas.width, canvas.height);

  // What the machine tells the page at the start: the blink's half period,
  // and the code page (for the font that stands in for a missing glyph file).
  function introduce(blinkHalfPeriodMs, glyphTable) {
    blinkHalfPeriod = blinkHalfPeriodMs;
    unicodeOf = Array.from(glyphTable);
    buildGlyphs();
  }

  // The colours of the screen to come, as CSS colours: 16 foregrounds, then
  // 16 backgrounds (the border's too).
  function palette(paletteName, colours) {
    foregrounds = paletteName === 'terminal' ? THEME : colours.slice(0, 16);
    backgrounds = paletteName === 'terminal' ? THEME : colours.slice(16, 32);
    exposed.palette = paletteName;
    tinted.clear();
    redrawAll = true;
  }

  // Drawn at once, so a key's answer is on the canvas when the browser next
  // paints. `frame` holds each cell's glyph, foreground, background (indices
  // into the palette) and blink, which cells changed (null: all of them),
  // whether any cell blinks, the screen's text when it changed (else null),
  // the width, border colour and cursor (row 0: none).
  function present(frame) {
    // A frame not yet drawn (the glyphs still loading): its changes are lost,
    // so everything is drawn.
    if (pending && pending !== shown) redrawAll = true;
    if (frame.changed === null) redrawAll = true;
    if (frame.text !== null) pendingText = frame.text;
    pending = frame;
    draw();
  }

  // `listener()` after each frame drawn with the typing cursor on it.
  function onCursorDrawn(listener) {
    cursorDrawn = listener;
  }

  function text() {
    return screenText.textContent;
  }

  // A cell on the screen as it looks when blinking cells are hidden, and on
  // the blink layer what shows over it in the other phase.
  function drawCell(frame, index, isCursor) {
    const width = frame.width;
    const cellWidth = TEXT_WIDTH / width;
    const x = MARGIN + (index % width) * cellWidth;
    const y = MARGIN + Math.floor(index / width) * GLYPH_HEIGHT;
    const foreground = foregrounds[frame.foregrounds[index]];
    const background = backgrounds[frame.backgrounds[index]];
    const blinks = frame.blinks[index] !== 0;
    context.fillStyle = background;
    context.fillRect(x, y, cellWidth, GLYPH_HEIGHT);
    if (!blinks) drawGlyph(context, frame, index, foreground, x, y, cellWidth);
    blinkContext.clearRect(x, y, cellWidth, GLYPH_HEIGHT);
    if (blinks) {
      blinkContext.fillStyle = background;
      blinkContext.fillRect(x, y, cellWidth, GLYPH_HEIGHT);
      drawGlyph(blinkContext, frame, index, foreground, x, y, cellWidth);
    }
    if (isCursor) {
      blinkContext.fillStyle = foreground;
      blinkContext.fillRect(x, y + GLYPH_HEIGHT - 3, cellWidth, 2);
    }
  }

  function drawGlyph(target, frame, index, foreground, x, y, cellWidth) {
    const glyph = frame.glyphs[index];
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

  function cursorIndex(frame) {
    return frame.cursorRow > 0 ? (frame.cursorRow - 1) * frame.width + frame.cursorColumn - 1 : -1;
  }

  function draw() {
    if (!pending || !glyphMask) return;
    const next = pending;
    const all = redrawAll || !shown || shown.width !== next.width;
    if (all || shown.border !== next.border) drawBorder(next.border);
    const oldCursor = shown && !all ? cursorIndex(shown) : -1;
    const newCursor = cursorIndex(next);
    if (all) {
      blinkContext.clearRect(0, 0, blinkLayer.width, blinkLayer.height);
      for (let index = 0; index < next.width * ROWS; ++index) drawCell(next, index, index === newCursor);
    } else {
      for (const index of next.changed) drawCell(next, index, index === newCursor);
      for (const index of [oldCursor, newCursor]) {
        if (index >= 0 && !next.changed.includes(index)) drawCell(next, index, index === newCursor);
      }
    }
    if (pendingText !== null) screenText.textContent = pendingText;
    pendingText = null;
    shown = next;
    redrawAll = false;
    exposed.frames += 1;
    exposed.mode = next.width;
    exposed.border = next.border;
    exposed.cursor = newCursor >= 0 ? { row: next.cursorRow, column: next.cursorColumn } : null;
    if (newCursor >= 0) cursorDrawn();
    blinkWhile(next.blinking || newCursor >= 0);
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
      { duration: 2 * blinkHalfPeriod, iterations: Infinity },
    );
    blinkAnimation.startTime = 0;
    exposed.blinks += 1;
  }

  // ------------------------------------------------------------ fitting

  // Whole multiples of the canvas in device pixels where one fills most of
  // the room, else the largest size that fits; never smoothed either way.
  // The log panel, when shown, takes its room first: beside the screen, or
  // below it where that leaves the screen larger (a narrow window).
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const holder = $('screen-holder');
    const room = holder.getBoundingClientRect();
    const width = Math.max(1, room.width);
    const height = Math.max(1, window.innerHeight - $('key-bar').offsetHeight - 8);
    const fits = (w, h) => Math.max(0, Math.min((w * ratio) / canvas.width, (h * ratio) / canvas.height));
    const besideScale = fits(width - (logShown() ? LOG_BESIDE_WIDTH + LOG_GAP : 0), height);
    const belowScale = fits(width, height - LOG_BELOW_HEIGHT - LOG_GAP);
    const below = logShown() && belowScale > besideScale;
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
    placeLog(below, shownWidth, shownHeight);
  }
  window.addEventListener('resize', fit);

  return { canvas, introduce, palette, present, onCursorDrawn, text, fit };
})();
