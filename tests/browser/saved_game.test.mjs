// The game in progress is kept in the page's storage: a reloaded page offers
// to go on with it and shows the board as it was, a finished game leaves
// nothing behind, a save that cannot be read is named and left alone, and a
// browser that refuses to store it is told of at the end.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, boardPromptsToRoll, openSite, quitQuestionOnBoard } from './support/game_page.mjs';

const kSaveKey = 'quendarilo.save';

let site;
before(async () => {
  site = await openSite();
});
after(async () => {
  await site?.close();
});

const kept = (game) => game.page.evaluate((key) => localStorage.getItem(key), kSaveKey);
const keep = (game, bytes) => game.page.evaluate((key, value) => localStorage.setItem(key, value), kSaveKey, bytes);
const onBoard = (s) => s.text(1, 1, 1) === '\u250C';
const choosing = (s) => onBoard(s) && s.rowHas(23, 'to move>');

async function savedGamePanel(game) {
  return game.page.evaluate(() => {
    const shown = (id) => {
      const element = document.getElementById(id);
      return !element.hidden && element.getClientRects().length > 0;
    };
    return {
      line: shown('saved-game') ? document.getElementById('saved-game').textContent : '',
      goOn: shown('go-on'),
      play: shown('play') && !document.getElementById('play').disabled,
      note: shown('save-note') ? document.getElementById('save-note').textContent : '',
    };
  });
}

async function panelShown(game) {
  await game.page.waitForSelector('#start-panel', { visible: true });
  return savedGamePanel(game);
}

function crc32(text) {
  let crc = 0xffffffff;
  for (const c of Buffer.from(text, 'latin1')) {
    crc ^= c;
    for (let bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >>> 1) ^ 0xedb88320 : crc >>> 1;
  }
  return ((crc ^ 0xffffffff) >>> 0).toString(16).padStart(8, '0');
}

// Two computer players near the end, sound off: each has three marbles home
// and the fourth on its entry square, a 1 away from the last home cell.
function nearTheEnd() {
  const seat = (n, name, marbles) =>
    `seat ${n} name ${name}\nseat ${n} marbles ${marbles}\nseat ${n} last 1\nseat ${n} place 0\n`;
  const body =
    'point roll\nplayers 2\ncomputer 2\nlevel easy\nspeed 4\nmarks off\npalette exact\nsound off\n' +
    'dice-sound on\nmarble-sound on\nerror-sound on\nturn 1\ndie 0\nsix 0\n' +
    seat(1, 'CPU%201', '55 74 75 76') +
    seat(2, '', '61 62 63 64') +
    seat(3, 'CPU%202', '27 82 83 84') +
    seat(4, '', '69 70 71 72');
  return `QUENDARILO-SAVE 1 ${body.length} ${crc32(body)}\n${body}`;
}

test('a reloaded page goes on with the game where it was left', { timeout: 200000 }, async () => {
  const game = await GamePage.open(site, 'speed=4', { waitForPlay: false });
  await game.page.click('#play');
  await game.skipTitle();
  const names = ['ann', 'bob'];
  await game.enterNames(names);
  await game.playRollOff(names);
  await game.press('F3');

  // Turns with the keys until the second marble choice: a marble has left
  // its base by then. The page is left at that choice, its roll on the screen.
  let choices = 0;
  let before;
  for (let step = 0; step < 400 && !before; ++step) {
    const screen = await game.waitFor(
      (s) => boardPromptsToRoll(s, ['ANN', 'BOB']) || choosing(s),
      'a roll prompt or a marble choice',
      30000,
    );
    if (choosing(screen) && ++choices === 2) {
      before = screen;
      break;
    }
    // A prompt stays on the screen a while after its key (a move is walked
    // with its line still shown): the next one is awaited once it is gone.
    const answered = choosing(screen) ? choosing : (s) => boardPromptsToRoll(s, ['ANN', 'BOB']) !== '';
    await game.press(choosing(screen) ? 'Enter' : 'r');
    await game.waitFor((s) => !answered(s), 'the game to take the key', 30000);
  }
  assert.ok(before, 'a second marble choice came');
  const savedBefore = await kept(game);
  assert.match(savedBefore, /\npoint choice\n/);

  await game.page.reload({ waitUntil: 'load' });
  const panel = await panelShown(game);
  const turn = before.text(21, 2, 37).trim().split(/ +/)[0];
  assert.match(panel.line, new RegExp(`^ANN and BOB: ${turn} rolled a [1-6] and picks a marble\\.$`));
  assert.ok(panel.goOn && panel.play, JSON.stringify(panel));
  assert.equal(await kept(game), savedBefore, 'reading the save left it as it was');

  await game.page.click('#go-on');
  await game.waitForState('playing');
  const after = await game.waitFor(choosing, 'the marble choice again');
  assert.deepEqual(after.rows, before.rows);
  assert.deepEqual(game.errors, []);
  await game.page.close();
});

test('an address with resume=1 goes straight on, and a finished game leaves no save', { timeout: 200000 }, async () => {
  const game = await GamePage.open(site, '', { waitForPlay: false });
  await keep(game, nearTheEnd());
  await game.page.goto(site.url('resume=1&autostart=1'), { waitUntil: 'load' });
  await game.waitForState('playing');
  const screen = await game.waitFor(onBoard, 'the saved board');
  assert.ok(screen.has('CPU 1') || screen.has('CPU 2'), `${screen}`);
  await game.waitFor(quitQuestionOnBoard, 'the end of the game', 150000);
  assert.equal(await kept(game), null);
  assert.deepEqual(game.errors, []);
  await game.page.close();
});

test('a save that cannot be read is named, not offered, and kept until a new game saves', async () => {
  const game = await GamePage.open(site, '', { waitForPlay: false });
  const damaged = nearTheEnd().replace('turn 1', 'turn 3');
  await keep(game, damaged);
  await game.page.reload({ waitUntil: 'load' });
  assert.deepEqual(await panelShown(game), {
    line: 'The saved game in this browser cannot be read: it is damaged (its checksum does not match).',
    goOn: false,
    play: true,
    note: '',
  });
  assert.equal(await kept(game), damaged);

  // Asked for by the address, it is not gone on with either.
  await game.page.goto(site.url('resume=1&autostart=1'), { waitUntil: 'load' });
  assert.equal((await panelShown(game)).goOn, false);
  assert.notEqual(await game.page.evaluate(() => window.quendarilo.state), 'playing');

  await game.page.click('#play');
  await game.skipTitle();
  await game.enterNames(['ann', 'bob']);
  await game.playRollOff(['ann', 'bob']);
  assert.match(await kept(game), /\nseat 1 name ANN\n/);
  await game.page.close();
});

test('a browser that will not store the game says so when the game ends', async () => {
  const earlier = await GamePage.open(site, '', { waitForPlay: false });
  await earlier.page.evaluate(() => localStorage.clear());
  await earlier.page.close();
  const page = await site.browser.newPage();
  await page.evaluateOnNewDocument(() => {
    Storage.prototype.setItem = () => {
      throw new DOMException('full', 'QuotaExceededError');
    };
  });
  const game = new GamePage(page);
  page.on('pageerror', (error) => game.errors.push(String(error)));
  await page.goto(site.url('speed=4&autostart=1'), { waitUntil: 'load' });
  await game.waitForState('playing');
  await game.skipTitle();
  await game.enterNames(['ann', 'bob']);
  await game.playRollOff(['ann', 'bob']);

  await game.press('F10');
  await game.waitFor((s) => s.has('Quit  (Y/N)?'), 'the quit question');
  await game.press('y');
  await game.waitFor((s) => s.rows.some((row) => row.length === 80), 'the closing screens');
  for (let tries = 0; tries < 50 && (await page.evaluate(() => window.quendarilo.state)) !== 'ended'; ++tries) {
    await game.press('x');
    await new Promise((resolve) => setTimeout(resolve, 200));
  }
  const panel = await panelShown(game);
  assert.equal(
    panel.note,
    'The last game was not kept: this browser would not store it (a private window, or its storage is full).',
  );
  assert.ok(panel.play);
  assert.equal(await kept(game), null);
  assert.deepEqual(game.errors, []);
  await page.close();
});

test("a second window plays without touching the first one's save, and keeps its own once the first is closed", async () => {
  const first = await GamePage.open(site, '', { waitForPlay: false });
  await keep(first, nearTheEnd());
  const second = await GamePage.open(site, 'speed=4&autostart=1');
  const playToTheBoard = async () => {
    await second.skipTitle();
    await second.enterNames(['ann', 'bob']);
    await second.playRollOff(['ann', 'bob']);
  };
  const quit = async () => {
    await second.press('F10');
    await second.waitFor((s) => s.has('Quit  (Y/N)?'), 'the quit question');
    await second.press('y');
    await second.waitFor((s) => s.rows.some((row) => row.length === 80), 'the closing screens');
    for (let tries = 0; tries < 50 && (await second.page.evaluate(() => window.quendarilo.state)) !== 'ended'; ++tries) {
      await second.press('x');
      await new Promise((resolve) => setTimeout(resolve, 200));
    }
    return panelShown(second);
  };

  await playToTheBoard();
  assert.equal(await second.page.evaluate(() => window.quendarilo.saveLock), 'elsewhere');
  assert.equal(
    (await quit()).note,
    'The last game was not kept: another window of this page keeps its own game; close it to keep yours.',
  );
  assert.equal(await kept(second), nearTheEnd(), "the first window's save is untouched");

  await first.page.close();
  await second.page.waitForFunction(() => window.quendarilo.saveLock === 'held');
  await second.page.click('#play');
  await playToTheBoard();
  assert.match(await kept(second), /\nseat 1 name ANN\n/);
  assert.deepEqual(second.errors, []);
  await second.page.close();
});
