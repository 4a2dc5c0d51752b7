// The browser page's measures, in headless Chromium against the built folder
// served on 127.0.0.1 (the browser tests' server and driver):
//   node bench/browser/page.mjs SITE_FOLDER [navigations] [keys] [rest seconds]
// prints one table row a measure, as bench/run does:
// - the gzip size of every file the page loads on a first visit (its service
//   worker's fetches included), each compressed at level 9;
// - navigation to the first drawn frame with a warm browser and cache: the
//   page's own clock (performance.now(), counted from the navigation's start)
//   when its frame counter first grows, median of `navigations` (20);
// - key to drawn frame: at the board's die prompt, F1 and then Space in turn,
//   each from the key event's time stamp to the first frame that shows the
//   whole help page or the board again, median of `keys` (100);
// - the page's CPU at rest, from the browser's own metrics (TaskDuration, the
//   time of every task of the page's main thread, where the game runs), over
//   `rest seconds` (10) at the die prompt and at the blinking marble choice.
import { gzipSync } from 'node:zlib';
import { readFileSync, statSync } from 'node:fs';
import path from 'node:path';
import { serveFolder } from '../../tests/browser/support/server.mjs';
import { GamePage, launchBrowser, statusRow } from '../../tests/browser/support/game_page.mjs';

const [site, navigationsArg, keysArg, restArg] = process.argv.slice(2);
if (!site || !statSync(site, { throwIfNoEntry: false })?.isDirectory()) {
  console.error('usage: node bench/browser/page.mjs SITE_FOLDER [navigations] [keys] [rest seconds]');
  process.exit(2);
}
process.env.QUENDARILO_WEB_SITE = site;
const navigations = Number(navigationsArg ?? 20);
const keys = Number(keysArg ?? 100);
const restSeconds = Number(restArg ?? 10);

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const middle = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
};
const row = (measure, goal, measured, met) => console.log(`| ${measure} | ${goal} | ${measured} | ${met ? 'met' : 'missed'} |`);

// Every frame the page counts, with its time and whether it shows the help
// page or the board's roll prompt; installed before the page's own script.
function watchFrames() {
  window.frameLog = [];
  let exposed;
  Object.defineProperty(window, 'quendarilo', {
    configurable: true,
    get: () => exposed,
    set(value) {
      exposed = value;
      let frames = value.frames;
      Object.defineProperty(value, 'frames', {
        get: () => frames,
        set(count) {
          frames = count;
          const text = document.getElementById('screen-text').textContent;
          window.frameLog.push({
            atMs: performance.now(),
            help: text.includes('{ H E L P }') && text.includes('<< Press any key >>'),
            board: text.startsWith('\u250C') && text.includes('Roll!'),
          });
        },
      });
    },
  });
  window.keyLog = [];
  window.addEventListener('keydown', (event) => window.keyLog.push({ key: event.key, atMs: event.timeStamp }), true);
}

const server = await serveFolder(site);
const browser = await launchBrowser();
const url = (query) => `${server.origin}/?${query}`;
let status = 0;
try {
  // gzip size: a first visit in a fresh profile.
  {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(url('autostart=1'), { waitUntil: 'networkidle0' });
    await page.evaluate(async () => {
      await navigator.serviceWorker?.ready;
    });
    const files = new Set(server.requests.map((request) => (request.endsWith('/') ? request + 'index.html' : request)));
    let raw = 0;
    let gzipped = 0;
    const sizes = [];
    for (const file of files) {
      const data = readFileSync(path.join(site, decodeURIComponent(file)));
      const packed = gzipSync(data, { level: 9 }).length;
      raw += data.length;
      gzipped += packed;
      sizes.push(`${file.slice(1)} ${(packed / 1024).toFixed(1)}`);
    }
    console.error(`files loaded (gzip KiB): ${sizes.join(', ')}`);
    const met = gzipped < 150 * 1024;
    row('gzip size of everything the page loads', 'under 150 KB', `${(gzipped / 1024).toFixed(1)} KiB (${files.size} files, ${(raw / 1024).toFixed(1)} KiB unpacked)`, met);
    if (!met) status = 1;
    await context.close();
  }

  const page = await browser.newPage();
  await page.evaluateOnNewDocument(watchFrames);

  // Navigation to the first drawn frame, the browser and its cache warm.
  {
    const times = [];
    for (let visit = -3; visit < navigations; ++visit) {
      await page.goto(url('autostart=1'), { waitUntil: 'load' });
      await page.waitForFunction(() => window.frameLog.length > 0, { timeout: 10000 });
      if (visit >= 0) times.push(await page.evaluate(() => window.frameLog[0].atMs));
    }
    const met = median(times) < 150;
    row('navigation to first drawn frame (warm browser)', 'median under 150 ms', `median ${median(times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms (${navigations} loads)`, met);
    if (!met) status = 1;
  }

  // Key to drawn frame, at the board's die prompt of a two-person game.
  const game = new GamePage(page);
  {
    await page.goto(url('speed=4&autostart=1'), { waitUntil: 'load' });
    await game.waitForState('playing');
    await game.skipTitle();
    await game.enterNames(['ann', 'bob']);
    await game.playRollOff(['ann', 'bob']);
    const latencies = [];
    for (let press = 0; press < keys; ++press) {
      const toHelp = press % 2 === 0;
      const seenFrames = await page.evaluate(() => window.frameLog.length);
      const seenKeys = await page.evaluate(() => window.keyLog.length);
      await game.press(toHelp ? 'F1' : ' ');
      const target = toHelp ? 'help' : 'board';
      const handle = await page.waitForFunction(
        (frames, keysSeen, wanted) => {
          const key = window.keyLog[keysSeen];
          const frame = window.frameLog.slice(frames).find((entry) => entry[wanted]);
          return key && frame ? frame.atMs - key.atMs : false;
        },
        { timeout: 10000 },
        seenFrames,
        seenKeys,
        target,
      );
      latencies.push(await handle.jsonValue());
    }
    const met = median(latencies) < 16;
    row('key to drawn frame (F1 opens the help page, a key closes it)', 'median under 16 ms', `median ${median(latencies).toFixed(2)} ms, worst ${Math.max(...latencies).toFixed(2)} ms (${keys} keys)`, met);
    if (!met) status = 1;
  }

  // CPU at rest, from the browser's metrics of the page.
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  const taskSeconds = async () => {
    const { metrics } = await session.send('Performance.getMetrics');
    return metrics.find((metric) => metric.name === 'TaskDuration').value;
  };
  const restCpu = async () => {
    const blinksBefore = await page.evaluate(() => window.quendarilo.blinks);
    const before = await taskSeconds();
    const start = process.hrtime.bigint();
    await new Promise((resolve) => setTimeout(resolve, restSeconds * 1000));
    const after = await taskSeconds();
    const elapsed = Number(process.hrtime.bigint() - start) / 1e9;
    const blinks = (await page.evaluate(() => window.quendarilo.blinks)) - blinksBefore;
    return { percent: ((after - before) / elapsed) * 100, blinks };
  };
  {
    // The board asks a person to roll (the menu's help page closed again above).
    await game.waitFor((s) => s.text(23, 2, 37) === statusRow([[14, '<Press any key>']]) && s.rowHas(21, 'Roll!'), 'the die prompt');
    const { percent } = await restCpu();
    const met = percent < 0.1;
    row('page CPU at rest: the die prompt', 'under 0.1% of a core', `${percent.toFixed(3)}% of a core`, met);
    if (!met) status = 1;
  }
  {
    // Roll for both people until one of them may choose a marble.
    for (let roll = 0; ; ++roll) {
      if (roll > 200) throw new Error('no marble could move in 200 rolls');
      const screen = await game.waitFor(
        (s) => s.rowHas(23, 'to move>') || (s.rowHas(21, 'Roll!') && s.rowHas(23, '<Press any key>')),
        'a roll prompt or a marble choice',
        30000,
      );
      if (screen.rowHas(23, 'to move>')) break;
      const seen = screen.row(21) + screen.row(23);
      await game.press(' ');
      await game.waitFor((s) => s.row(21) + s.row(23) !== seen, 'the roll');
    }
    const { percent, blinks } = await restCpu();
    const met = percent < 1;
    row('page CPU at rest: the marble choice (a marble blinking)', 'under 1% of a core', `${percent.toFixed(3)}% of a core (${blinks} blink redraws)`, met);
    if (!met) status = 1;
  }
} finally {
  await browser.close();
  await server.close();
}
process.exit(status);
