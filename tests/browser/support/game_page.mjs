// The game's page in headless Chromium: the browser, the served site, and a
// view of the screen read from the page's `screen-text`, the hidden text of the
// visible page that screen readers read too. Waits poll a screen condition
// with a time-out and report the screen they gave up on.
import puppeteer from 'puppeteer-core';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from './server.mjs';

export const kChromium = '/usr/bin/chromium';

export function siteFolder() {
  const site = process.env.QUENDARILO_WEB_SITE;
  if (!site) throw new Error('QUENDARILO_WEB_SITE names no folder: run these tests through ctest (./test builds the page)');
  return site;
}

export async function launchBrowser() {
  return puppeteer.launch({
    executablePath: kChromium,
    headless: true,
    // Root in a container has no sandbox; the page may start its audio without a gesture.
    args: ['--no-sandbox', '--autoplay-policy=no-user-gesture-required', '--mute-audio'],
  });
}

// The browser and the server for one test file; `close` ends both.
export async function openSite() {
  const server = await serveFolder(siteFolder());
  const browser = await launchBrowser();
  return {
    server,
    browser,
    url: (query = '') => `${server.origin}/${query ? '?' + query : ''}`,
    close: async () => {
      await browser.close();
      await server.close();
    },
  };
}

// A golden page of the headless machine (tests/golden/NAME.txt): its 25 text rows.
export function goldenRows(name) {
  const data = process.env.QUENDARILO_TEST_DATA;
  if (!data) throw new Error('QUENDARILO_TEST_DATA names no folder');
  const text = readFileSync(path.join(data, 'golden', `${name}.txt`), 'utf8');
  return text.split('\n').slice(0, 25);
}

// The rows of the visible page, as the page's screen text has them.
export class Screen {
  constructor(text) {
    this.rows = text.split('\n');
  }
  row(row) {
    return this.rows[row - 1] ?? '';
  }
  // `length` characters from (row, column), counted from 1, blanks past the row's end.
  text(row, column, length) {
    return [...this.row(row)].slice(column - 1, column - 1 + length).join('').padEnd(length, ' ');
  }
  rowHas(row, words) {
    return this.row(row).includes(words);
  }
  has(words) {
    return this.rows.some((row) => row.includes(words));
  }
  toString() {
    return this.rows.join('\n');
  }
}

// A status line of the board (columns 2 to 38) with texts at given columns.
export function statusRow(texts) {
  const row = Array(37).fill(' ');
  for (const [column, words] of texts) [...words].forEach((c, i) => (row[column - 2 + i] = c));
  return row.join('');
}

export const kScreenTimeoutMs = 15000;

export class GamePage {
  constructor(page) {
    this.page = page;
  }

  static async open(site, query, { waitForPlay = true } = {}) {
    const page = await site.browser.newPage();
    const game = new GamePage(page);
    page.on('pageerror', (error) => game.errors.push(String(error)));
    await page.goto(site.url(query), { waitUntil: 'load' });
    if (waitForPlay) await game.waitForState('playing');
    return game;
  }

  errors = [];

  async screen() {
    return new Screen(await this.page.$eval('#screen-text', (element) => element.textContent));
  }

  async waitForState(state, timeoutMs = kScreenTimeoutMs) {
    await this.page.waitForFunction((want) => window.quendarilo?.state === want, { timeout: timeoutMs }, state);
  }

  // Polls the screen until `condition(screen)` holds; the last screen on a time-out.
  async waitFor(condition, what, timeoutMs = kScreenTimeoutMs) {
    const deadline = Date.now() + timeoutMs;
    let screen;
    for (;;) {
      screen = await this.screen();
      if (condition(screen)) return screen;
      if (Date.now() > deadline) break;
      await new Promise((resolve) => setTimeout(resolve, 10));
    }
    throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}; the screen:\n${screen}`);
  }

  // Keys as the browser's keyboard sends them ("F1", "Enter", "Escape", " ", "a").
  async press(key) {
    await this.page.keyboard.press(key);
  }
  async type(text) {
    await this.page.keyboard.type(text);
  }

  // From the title to the board with a first player to roll: two players
  // (or one against the computer), their names typed.
  async skipTitle() {
    await this.waitFor((s) => s.rows.some((row) => row.trim() !== ''), 'the title');
    if (!countQuestionShown(await this.screen())) await this.press('x');
    await this.waitFor(countQuestionShown, 'the player count question');
  }

  async enterNames(names) {
    await this.press(String(names.length));
    for (const [index, name] of names.entries()) {
      const prompt = `Enter name of player # ${index + 1}`;
      await this.waitFor((s) => s.text(12, 9, prompt.length) === prompt && s.text(14, 9, 1) === '>', `"${prompt}"`);
      await this.type(name);
      await this.press('Enter');
    }
  }

  // Rolls the roll-off's dice for every person until the board asks a seat to roll.
  async playRollOff(names) {
    const upper = names.map((name) => name.toUpperCase());
    for (;;) {
      const screen = await this.waitFor(
        (s) => boardPromptsToRoll(s, upper) || rollOffPrompt(s, upper),
        'a roll-off prompt or the board',
        30000,
      );
      if (boardPromptsToRoll(screen, upper)) return boardPromptsToRoll(screen, upper);
      const seen = screen.toString();
      await this.press(' ');
      await this.waitFor((s) => s.toString() !== seen, 'the roll-off to take the key');
    }
  }
}

export function countQuestionShown(screen) {
  return screen.text(13, 9, 24) === 'How many PLAYERS  (2-4)?';
}

// The name of the seat the board asks to roll, or ''.
export function boardPromptsToRoll(screen, upperNames) {
  if (screen.text(1, 1, 1) !== '\u250C' || screen.text(23, 2, 37) !== statusRow([[14, '<Press any key>']])) return '';
  return upperNames.find((name) => screen.text(21, 2, 37) === statusRow([[13, `${name}'S`], [23, '  Roll!']])) ?? '';
}

// The roll-off (on the setup page) waits for a seat's key.
function rollOffPrompt(screen, upperNames) {
  return (
    screen.text(1, 1, 1) !== '\u250C' &&
    screen.text(23, 2, 37) === statusRow([[14, '<Press any key>']]) &&
    upperNames.some((name) => screen.text(21, 2, 37) === statusRow([[13, `${name}'S`], [23, '  Roll!']]))
  );
}

export function quitQuestionOnBoard(screen) {
  return screen.text(18, 24, 12) === 'Quit  (Y/N)?';
}
