// The editor's web page in headless Chromium: the questions answered in the
// terminal pane, strokes drawn with real mouse events, the picture compared
// with the same session run headless, the font saved (into the page's store
// and as a download) and loaded again after a reload, a file given through
// the file picker, and the editor's own keys (Ctrl+S, undo and redo, glyphs
// chosen from the keyboard) kept from the browser.
//
//   WEB_DIR=build-web/web SESSION=build/bin/fontedit_session node --test tests/web/page_test.mjs
// Pictures of a failed comparison go to $TEST_OUTPUT_DIR (or build-web/test-output).
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, writeFileSync, existsSync, readdirSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../../scripts/serve_web.mjs';

const WEB_DIR = resolve(process.env.WEB_DIR || 'build-web/web');
const SESSION = resolve(process.env.SESSION || 'build/bin/fontedit_session');
const OUTPUT = resolve(process.env.TEST_OUTPUT_DIR || 'build-web/test-output');
const CHROMIUM = process.env.CHROMIUM || '/usr/bin/chromium';
const WAIT = { timeout: 20000 };
// A device pixel ratio that is not a whole number, so that the picture is
// scaled unevenly and the pointer's mapping has to be exact.
const VIEWPORT = { width: 1280, height: 760, deviceScaleFactor: 1.25 };

let server, browser, page, downloads;

before(async () => {
  server = await serve(WEB_DIR);
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args, protocolTimeout: 30000 });
  page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.setViewport(VIEWPORT);
  downloads = mkdtempSync(join(tmpdir(), 'fontedit-downloads-'));
  const cdp = await browser.target().createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
});

after(async () => {
  await browser?.close();
  server?.close();
});

const url = () => `http://127.0.0.1:${server.address().port}/`;

// --- The picture's geometry, worked out here from the rule ---

// The largest 4:3 rectangle centred in the canvas (device pixels).
function letterbox(w, h) {
  const r = w * 3 >= h * 4 ? { h, w: Math.floor(h * 4 / 3) } : { w, h: Math.floor(w * 3 / 4) };
  return { ...r, x: Math.floor((w - r.w) / 2), y: Math.floor((h - r.h) / 2) };
}

// Where, in CSS pixels of the page, the pointer must be for the program to
// see mode pixel (px, py) of the 640 x 480 screen: the centre of a device
// pixel that shows it.
async function pagePoint(px, py) {
  const g = await page.evaluate(() => {
    const c = document.getElementById('picture'), b = c.getBoundingClientRect();
    return { left: b.left, top: b.top, cssW: b.width, cssH: b.height, w: c.width, h: c.height };
  });
  const r = letterbox(g.w, g.h);
  const dx = r.x + Math.floor((px + 0.5) * r.w / 640), dy = r.y + Math.floor((py + 0.5) * r.h / 480);
  return { x: g.left + (dx + 0.5) * g.cssW / g.w, y: g.top + (dy + 0.5) * g.cssH / g.h };
}

async function pointerTo(px, py) {
  const p = await pagePoint(px, py);
  await page.mouse.move(p.x, p.y);
}

// The program has taken every event and waits for more (a long wait: no
// frame is due).
async function settled() {
  await page.waitForFunction(() => webPage.events.length === 0 && webPage.stats.waitTimeout >= 100, WAIT);
}

async function terminalText() {
  return page.evaluate(() => {
    const b = webPage.terminal.buffer.active;
    const lines = [];
    for (let i = 0; i < b.length; ++i) lines.push(b.getLine(i).translateToString(true));
    return lines.join('\n');
  });
}

async function waitForTerminal(text) {
  await page.waitForFunction((t) => {
    const b = webPage.terminal.buffer.active;
    for (let i = 0; i < b.length; ++i) if (b.getLine(i).translateToString(true).includes(t)) return true;
    return false;
  }, WAIT, text);
}

// --- The editor's grid and table, and the FNT words expected of strokes ---

const gridX = (c) => 28 + 17 * c, gridY = (r) => 68 + 17 * r;
const cellCentre = (g) => [341 + 17 * (g % 8) + 8, 61 + 17 * Math.floor(g / 8) + 8];

// A stroke drawn from (c0, r0) to (c1, r1) as stored in the file: point A is
// the release point, B the anchor, rows counted upward from the bottom.
const fileWord = ([c0, r0], [c1, r1]) => c1 | (7 - r1) << 4 | c0 << 8 | (7 - r0) << 12;

function fontBytes(glyphs) {
  const bytes = new Uint8Array(6144).fill(0xFF);
  for (const [g, strokes] of Object.entries(glyphs)) {
    strokes.forEach(([from, to], s) => {
      const w = fileWord(from, to);
      bytes[48 * g + 2 * s] = w & 0xFF;
      bytes[48 * g + 2 * s + 1] = w >> 8;
    });
  }
  return bytes;
}

const GLYPHS = {
  0: [[[0, 0], [7, 7]]],
  65: [[[0, 7], [3, 0]], [[3, 0], [6, 7]], [[1, 4], [5, 4]]],
};
const REST = [230, 300];  // where the pointer rests for the pictures

// The same session as steps for the headless host, and the web page's own.
function sessionScript(shot, tail) {
  const lines = ['text n'];
  for (const [g, strokes] of Object.entries(GLYPHS)) {
    if (Number(g) !== 0) {
      const [x, y] = cellCentre(Number(g));
      lines.push(`move ${x} ${y}`, 'press left', 'release left');
    }
    for (const [[c0, r0], [c1, r1]] of strokes) {
      lines.push(`move ${gridX(c0)} ${gridY(r0)}`, 'press left', `move ${gridX(c1)} ${gridY(r1)}`, 'release left');
    }
  }
  lines.push(`move ${REST[0]} ${REST[1]}`, `shot ${shot}`, ...tail);
  return lines.join('\n') + '\n';
}

// A stroke drawn with the mouse: pressed on one grid point, released on another.
async function drawStroke([[c0, r0], [c1, r1]]) {
  await pointerTo(gridX(c0), gridY(r0));
  await page.mouse.down();
  await pointerTo(gridX(c1), gridY(r1));
  await page.mouse.up();
  await settled();
}

async function drawSession() {
  for (const [g, strokes] of Object.entries(GLYPHS)) {
    if (Number(g) !== 0) {
      await pointerTo(...cellCentre(Number(g)));
      await page.mouse.down();
      await page.mouse.up();
    }
    for (const stroke of strokes) await drawStroke(stroke);
  }
  await pointerTo(...REST);
  await settled();
}

function runHeadless(folder, script) {
  writeFileSync(join(folder, 'session.txt'), script);
  execFileSync(SESSION, ['session.txt'], { cwd: folder, stdio: ['ignore', 'ignore', 'inherit'] });
}

// Compares the program's last frame, and what the canvas shows of it, with a
// PNG of the headless host; writes both pictures when they differ.
async function comparePicture(pngPath, name) {
  const png = readFileSync(pngPath).toString('base64');
  const result = await page.evaluate(async (b64) => {
    const blob = await (await fetch(`data:image/png;base64,${b64}`)).blob();
    const bitmap = await createImageBitmap(blob);
    const ref = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
    ref.drawImage(bitmap, 0, 0);
    const want = ref.getImageData(0, 0, bitmap.width, bitmap.height).data;
    const frame = webPage.frame;
    const got = frame.getContext('2d').getImageData(0, 0, frame.width, frame.height).data;
    let frameWrong = 0;
    for (let i = 0; i < want.length; i += 4) {
      if (want[i] !== got[i] || want[i + 1] !== got[i + 1] || want[i + 2] !== got[i + 2]) ++frameWrong;
    }
    // The canvas: each mode pixel at the centre of its area, black bars.
    const c = document.getElementById('picture');
    const shown = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const w = c.width, h = c.height;
    const r = w * 3 >= h * 4 ? { h, w: Math.floor(h * 4 / 3) } : { w, h: Math.floor(w * 3 / 4) };
    r.x = Math.floor((w - r.w) / 2);
    r.y = Math.floor((h - r.h) / 2);
    let canvasWrong = 0;
    for (let py = 0; py < 480; ++py) {
      for (let px = 0; px < 640; ++px) {
        const dx = r.x + Math.floor((px + 0.5) * r.w / 640), dy = r.y + Math.floor((py + 0.5) * r.h / 480);
        const s = 4 * (dy * w + dx), f = 4 * (py * 640 + px);
        if (shown[s] !== want[f] || shown[s + 1] !== want[f + 1] || shown[s + 2] !== want[f + 2]) ++canvasWrong;
      }
    }
    for (const [x, y] of [[0, 0], [r.x - 1, h >> 1], [r.x + r.w, h >> 1], [w - 1, h - 1]]) {
      if (x < 0 || x >= w) continue;
      const s = 4 * (y * w + x);
      if (shown[s] | shown[s + 1] | shown[s + 2]) ++canvasWrong;
    }
    return { frameWrong, canvasWrong, size: [frame.width, frame.height, bitmap.width, bitmap.height],
      framePng: frameWrong ? frame.toDataURL('image/png') : null };
  }, png);
  if (result.frameWrong || result.canvasWrong) {
    mkdirSync(OUTPUT, { recursive: true });
    writeFileSync(join(OUTPUT, `${name}_headless.png`), readFileSync(pngPath));
    if (result.framePng) {
      writeFileSync(join(OUTPUT, `${name}_page.png`), Buffer.from(result.framePng.split(',')[1], 'base64'));
    }
    await page.screenshot({ path: join(OUTPUT, `${name}_whole_page.png`) });
  }
  assert.deepEqual(result.size, [640, 480, 640, 480]);
  assert.equal(result.frameWrong, 0, `pixels of the page's frame unlike the headless picture (see ${OUTPUT})`);
  assert.equal(result.canvasWrong, 0, 'canvas pixels unlike the frame they scale, or bars not black');
}

// The bytes of a finished download whose name matches.
async function downloaded(pattern) {
  const find = () => readdirSync(downloads).find((f) => (typeof pattern === 'string' ? f === pattern : pattern.test(f)));
  for (let i = 0; i < 200 && !find(); ++i) await new Promise((r) => setTimeout(r, 100));
  const name = find();
  assert.ok(name, `nothing like ${pattern} was downloaded (have: ${readdirSync(downloads)})`);
  return new Uint8Array(readFileSync(join(downloads, name)));
}

// Pixels that differ between two PNG files (decoded by the browser), or -1
// when their sizes differ.
async function pngDifference(a, b) {
  return page.evaluate(async (a64, b64) => {
    const pixels = async (b64) => {
      const bitmap = await createImageBitmap(await (await fetch(`data:image/png;base64,${b64}`)).blob());
      const c = new OffscreenCanvas(bitmap.width, bitmap.height).getContext('2d');
      c.drawImage(bitmap, 0, 0);
      return c.getImageData(0, 0, bitmap.width, bitmap.height);
    };
    const [x, y] = [await pixels(a64), await pixels(b64)];
    if (x.width !== y.width || x.height !== y.height) return -1;
    let wrong = 0;
    for (let i = 0; i < x.data.length; i += 4) {
      if (x.data[i] !== y.data[i] || x.data[i + 1] !== y.data[i + 1] || x.data[i + 2] !== y.data[i + 2]) ++wrong;
    }
    return wrong;
  }, Buffer.from(a).toString('base64'), Buffer.from(b).toString('base64'));
}

// --- The sessions ---

test('a new font: questions in the terminal, strokes with the mouse, saved to the store and downloaded', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'fontedit-headless-'));
  runHeadless(folder, sessionScript(join(folder, 'edited.png'), ['key 27', 'text y', 'text test.fnt', 'key 13']));

  await page.goto(url());
  await waitForTerminal('Do you want edit an existing FNT? (y) ');
  const pageTitle = await page.title();  // the program sets its own once it edits
  await page.keyboard.type('n');  // into the terminal pane, which has the keyboard
  await page.waitForFunction(() => webPage.stats.frames > 0 && document.activeElement.id === 'picture', WAIT);
  await settled();
  await drawSession();
  await comparePicture(join(folder, 'edited.png'), 'edited');
  assert.equal(await page.title(), 'new font * - fontedit', "the program's title, with the unsaved mark");
  // The screenshot button saves the same picture (a click without moving
  // the pointer, which would move the arrow).
  await page.$eval('#screenshot', (b) => b.click());
  const screenshot = await downloaded(/^screenshot-\d{8}-\d{6}\.png$/);
  assert.equal(await pngDifference(screenshot, readFileSync(join(folder, 'edited.png'))), 0, 'the screenshot');

  await page.keyboard.press('Escape');
  await settled();
  await page.keyboard.type('y');
  await page.keyboard.type('test.fnt');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => webPage.stats.saved.length > 0 && webPage.stats.ended.length > 0, WAIT);

  const expected = fontBytes(GLYPHS);
  const saved = await page.evaluate(() => webPage.stats.saved);
  assert.deepEqual(saved.map((s) => s.path), ['/store/test.fnt']);
  assert.deepEqual(new Uint8Array(saved[0].bytes), expected, 'the saved bytes');
  assert.deepEqual(await downloaded('test.fnt'), expected, 'the downloaded file');
  assert.deepEqual(new Uint8Array(readFileSync(join(folder, 'test.fnt'))), expected, 'the headless save');
  assert.deepEqual(await page.evaluate(() => webPage.stats.ended), [{ name: 'fontedit', status: 0 }]);
  await waitForTerminal('[fontedit ended with status 0. Press a key to start it again.]');
  assert.equal(await page.title(), pageTitle, "the page's own title once the program has ended");
});

test('after a reload the saved font is in the store and loads by its name', async () => {
  await page.reload();
  await waitForTerminal('Do you want edit an existing FNT? (y) ');
  const listed = await page.$$eval('#store .name', (names) => names.map((n) => n.textContent));
  assert.deepEqual(listed, ['test.fnt']);

  const folder = mkdtempSync(join(tmpdir(), 'fontedit-headless-'));
  writeFileSync(join(folder, 'test.fnt'), fontBytes(GLYPHS));
  runHeadless(folder, ['text y', 'text test.fnt', 'key 13', `move ${REST[0]} ${REST[1]}`,
    `shot ${join(folder, 'loaded.png')}`, 'key 27', 'text n'].join('\n') + '\n');

  await page.keyboard.type('y');
  await page.keyboard.type('test.fnt');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => webPage.stats.frames > 0, WAIT);
  await pointerTo(...REST);
  await settled();
  await comparePicture(join(folder, 'loaded.png'), 'loaded');
  await page.keyboard.press('Escape');
  await settled();
  await page.keyboard.type('n');
  await page.waitForFunction(() => webPage.stats.ended.length > 0, WAIT);
  assert.deepEqual(await page.evaluate(() => webPage.stats.saved), [], 'declined: nothing written');
});

test('files from the disk and copies of the built-in fonts go into the store under their names, and are no saves', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'fontedit-upload-'));
  const bytes = fontBytes({ 1: [[[2, 2], [5, 5]]] });
  const file = join(folder, 'my font.fnt');
  writeFileSync(file, bytes);
  const input = await page.$('#pick');
  await input.uploadFile(file);
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#store .name'))
    .some((n) => n.textContent === 'my font.fnt'), WAIT);
  const stored = await page.evaluate(() => Array.from(Module.FS.readFile('/store/my font.fnt')));
  assert.deepEqual(new Uint8Array(stored), bytes);
  // The default fonts ship with the page, and a copy of one can be edited.
  const builtIn = await page.$$eval('#builtin .name', (names) => names.map((n) => n.textContent));
  assert.deepEqual(builtIn, ['sdflt.fnt', 'v8x16.fnt']);
  await page.$$eval('#builtin li', (items) => items.find((li) => li.querySelector('.name').textContent === 'sdflt.fnt')
    .querySelector('button[title^="Put a copy"]').click());
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#store .name'))
    .some((n) => n.textContent === 'sdflt.fnt'), WAIT);
  const copy = await page.evaluate(() => Array.from(Module.FS.readFile('/store/sdflt.fnt')));
  assert.deepEqual(new Uint8Array(copy), new Uint8Array(readFileSync(join(dirname(SESSION), 'sdflt.fnt'))),
    'the built-in stroke font is the one the build makes');
  assert.deepEqual(await page.evaluate(() => webPage.stats.saved), [], 'the page\'s own writes are no saves');
});

test('a name that is not in the store ends the run with status 1, and a key starts it again', async () => {
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.type('x');  // the key that starts the program again
  await page.waitForFunction(() => webPage.terminal.buffer.active.getLine(webPage.terminal.buffer.active.cursorY +
    webPage.terminal.buffer.active.baseY).translateToString(true).startsWith('Do you want edit'), WAIT);
  await page.keyboard.type('y');
  await page.keyboard.type('missing.fnt');
  await page.keyboard.press('Enter');
  await waitForTerminal('could not open file');
  await page.waitForFunction(() => webPage.stats.ended.length === 2, WAIT);
  assert.deepEqual(await page.evaluate(() => webPage.stats.ended[1]), { name: 'fontedit', status: 1 });
  await waitForTerminal('[fontedit ended with status 1. Press a key to start it again.]');
});

test('Ctrl-C in the terminal pane ends the program at a question, as an interrupt (status 130)', async () => {
  await page.focus('.xterm-helper-textarea');
  await page.keyboard.type('x');
  await page.waitForFunction(() => webPage.terminal.buffer.active.getLine(webPage.terminal.buffer.active.cursorY +
    webPage.terminal.buffer.active.baseY).translateToString(true).startsWith('Do you want edit'), WAIT);
  await page.keyboard.down('Control');
  await page.keyboard.press('c');
  await page.keyboard.up('Control');
  await page.waitForFunction(() => webPage.stats.ended.length === 3, WAIT);
  assert.deepEqual(await page.evaluate(() => webPage.stats.ended[2]), { name: 'fontedit', status: 130 });
});

test('the address gives the command line: ?arg=FILE edits that file and offers its name to save to', async () => {
  await page.goto(`${url()}?arg=test.fnt`);
  await page.waitForFunction(() => webPage.stats.frames > 0, WAIT);
  assert.ok(!(await terminalText()).includes('Do you want edit'), 'no question with a file named');
  await settled();
  await page.keyboard.press('Escape');
  await settled();
  await page.keyboard.type('y');
  await settled();
  await page.keyboard.press('Enter');  // the offered name
  await page.waitForFunction(() => webPage.stats.saved.length > 0 && webPage.stats.ended.length > 0, WAIT);
  const saved = await page.evaluate(() => webPage.stats.saved);
  assert.deepEqual(saved.map((s) => s.path), ['/store/test.fnt']);
  assert.deepEqual(new Uint8Array(saved[0].bytes), fontBytes(GLYPHS), 'loaded and saved unchanged');
  assert.deepEqual(await page.evaluate(() => webPage.stats.ended), [{ name: 'fontedit', status: 0 }]);
});

// The bytes IndexedDB holds for a file of the store, read from the database
// itself rather than from the program's file system.
async function storedInDatabase(path) {
  return page.evaluate((path) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/store');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(path);
      get.onerror = () => reject(get.error);
      get.onsuccess = () => {
        open.result.close();
        resolve(get.result ? Array.from(get.result.contents) : null);
      };
    };
  }), path);
}

async function chord(modifiers, code) {
  for (const m of modifiers) await page.keyboard.down(m);
  await page.keyboard.press(code);
  for (const m of [...modifiers].reverse()) await page.keyboard.up(m);
  await settled();
}

test('keys while editing: Ctrl+S into the store, undo and redo, the title, glyphs chosen from the keyboard', async () => {
  const folder = mkdtempSync(join(tmpdir(), 'fontedit-headless-'));
  const stroke = [[1, 1], [6, 6]], rest = `move ${REST[0]} ${REST[1]}`;
  const draw = ([[c0, r0], [c1, r1]]) =>
    [`move ${gridX(c0)} ${gridY(r0)}`, 'press left', `move ${gridX(c1)} ${gridY(r1)}`, 'release left', rest];
  const shot = (name) => `shot ${join(folder, `${name}.png`)}`;
  // Right, Down, Tab, Shift+Tab, Shift+Tab: glyph 0 + 1 + 8 + 1 - 1 - 1 = 8;
  // then '(' selects glyph 40, the one F5 mirrors.
  runHeadless(folder, ['text n', ...draw(stroke),
    'key 19 ctrl', 'text keys.fnt', 'key 13', rest, shot('saved'),
    'key 26 ctrl', shot('undone'), 'key 26 ctrl shift', shot('redone'),
    'ext 0x4D', 'ext 0x50', 'key 9', 'ext 0x0F shift', 'ext 0x0F shift', ...draw([[0, 7], [2, 5]]),
    'text (', ...draw([[0, 0], [3, 1]]), 'ext 0x3F', 'key 26 ctrl', 'key 25 ctrl', 'key 19 ctrl', rest, shot('last'),
    'key 27', 'text n'].join('\n') + '\n');

  await page.goto(url());
  await waitForTerminal('Do you want edit an existing FNT? (y) ');
  await page.keyboard.type('n');
  await page.waitForFunction(() => webPage.stats.frames > 0 && document.activeElement.id === 'picture', WAIT);
  // Whether the page kept each key from the browser (which would save the
  // page, move the focus, reload, ...).
  await page.evaluate(() => {
    window.keysKept = [];
    window.addEventListener('keydown', (e) => window.keysKept.push([e.key, e.defaultPrevented]));
  });
  await settled();
  await drawStroke(stroke);
  await pointerTo(...REST);
  await settled();
  assert.equal(await page.title(), 'new font * - fontedit');

  // No name yet: Ctrl+S asks for one in the picture, and editing goes on.
  await chord(['Control'], 'KeyS');
  await page.keyboard.type('keys.fnt');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => webPage.stats.saved.length === 1, WAIT);
  await pointerTo(...REST);
  await settled();
  const first = fontBytes({ 0: [stroke] });
  assert.deepEqual(await page.evaluate(() => webPage.stats.saved.map((s) => s.path)), ['/store/keys.fnt']);
  assert.deepEqual(new Uint8Array(await storedInDatabase('/store/keys.fnt')), first, 'the bytes in IndexedDB');
  assert.deepEqual(await downloaded('keys.fnt'), first, 'the downloaded file');
  assert.equal(await page.title(), 'keys.fnt - fontedit', 'saved: the name, no mark');
  assert.deepEqual(await page.evaluate(() => webPage.stats.ended), [], 'still editing');
  await comparePicture(join(folder, 'saved.png'), 'saved');

  // Undo takes the stroke away; Ctrl+Shift+Z (Shift read from the BIOS's
  // flags) puts it back, where Ctrl+Z alone would find nothing to undo.
  const grid = () => page.evaluate(() => Array.from(webPage.frame.getContext('2d').getImageData(20, 60, 140, 140).data));
  const drawn = await grid();
  await chord(['Control'], 'KeyZ');
  assert.notDeepEqual(await grid(), drawn, 'the undo changes the grid');
  assert.equal(await page.title(), 'keys.fnt * - fontedit', 'undone: unsaved');
  await comparePicture(join(folder, 'undone.png'), 'undone');
  await chord(['Control', 'Shift'], 'KeyZ');
  assert.deepEqual(await grid(), drawn, 'the redo brings the grid back');
  assert.equal(await page.title(), 'keys.fnt - fontedit', 'redone: as saved');
  await comparePicture(join(folder, 'redone.png'), 'redone');

  // Glyphs chosen with the arrows, Tab, Shift+Tab and a character; F5, an
  // undo, a redo with Ctrl+Y and a save without a question.
  for (const key of ['ArrowRight', 'ArrowDown', 'Tab']) await page.keyboard.press(key);
  await chord(['Shift'], 'Tab');
  await chord(['Shift'], 'Tab');
  await drawStroke([[0, 7], [2, 5]]);
  await page.keyboard.type('(');
  await drawStroke([[0, 0], [3, 1]]);
  await page.keyboard.press('F5');
  await chord(['Control'], 'KeyZ');
  await chord(['Control'], 'KeyY');
  await chord(['Control'], 'KeyS');
  await page.waitForFunction(() => webPage.stats.saved.length === 2, WAIT);
  await pointerTo(...REST);
  await settled();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'picture', 'Tab kept the focus');
  await comparePicture(join(folder, 'last.png'), 'last');
  const headless = new Uint8Array(readFileSync(join(folder, 'keys.fnt')));
  // The stroke after the cursor keys is glyph 8's; glyph 40's is mirrored
  // left-right by F5 (undone and redone).
  assert.deepEqual(headless, fontBytes({ 0: [stroke], 8: [[[0, 7], [2, 5]]], 40: [[[7, 0], [4, 1]]] }),
    'the headless save');
  assert.deepEqual(new Uint8Array(await storedInDatabase('/store/keys.fnt')), headless, 'the same font as headless');
  assert.equal(await page.title(), 'keys.fnt - fontedit');
  // A click on one of the page's buttons, or beside the picture, leaves the
  // keys with the program.
  for (const [i, place] of ['#screenshot', 'h1'].entries()) {
    await page.click(place);
    await chord(['Control'], 'KeyS');
    await page.waitForFunction((n) => webPage.stats.saved.length === n, WAIT, 3 + i);
  }
  const notKept = await page.evaluate(() => window.keysKept.filter(([, prevented]) => !prevented).map(([k]) => k));
  assert.deepEqual(notKept, [], 'keys left to the browser');
});
