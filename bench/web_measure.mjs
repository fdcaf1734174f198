// Measures the editor's web page in headless Chromium on a local server:
// what it transfers (gzipped), how soon the first question shows, the
// tab's CPU while the editor waits, and how soon a click changes the frame.
//   node bench/web_measure.mjs [build-web/web]
// Prints a table; asserts nothing (figures, not tests).
import { readFileSync, readdirSync } from 'node:fs';
import { gzipSync } from 'node:zlib';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';
import { serve } from '../scripts/serve_web.mjs';

const WEB_DIR = resolve(process.argv[2] || 'build-web/web');
const RUNS = 15, CLICKS = 31, IDLE_SECONDS = 5;
const WAIT = { timeout: 20000 };

const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
const fmt = (v, d = 1) => v.toFixed(d);

// CPU seconds so far of the browser's processes, by process: its type and time.
function cpuByProcess(pid) {
  const hz = 100;  // USER_HZ on Linux
  const out = {};
  const walk = (p) => {
    let cmd = '';
    try { cmd = readFileSync(`/proc/${p}/cmdline`, 'utf8'); } catch { return; }
    const type = (cmd.match(/--type=([a-z-]+)/) || [null, 'browser'])[1];
    const stat = readFileSync(`/proc/${p}/stat`, 'utf8').split(') ')[1].split(' ');
    out[p] = { type, seconds: (Number(stat[11]) + Number(stat[12])) / hz };
    for (const task of readdirSync(`/proc/${p}/task`)) {
      let children = '';
      try { children = readFileSync(`/proc/${p}/task/${task}/children`, 'utf8'); } catch { continue; }
      for (const c of children.split(' ').filter(Boolean)) walk(c);
    }
  };
  walk(pid);
  return out;
}

const server = await serve(WEB_DIR);
const url = `http://127.0.0.1:${server.address().port}/`;
const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true, args, protocolTimeout: 30000,
});

// 1. Transfer and first question, each run in a fresh context (empty cache and store).
const transfers = [], firstParsed = [], firstFrame = [];
for (let run = 0; run < RUNS; ++run) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  const files = new Set();
  page.on('requestfinished', (r) => files.add(new URL(r.url()).pathname));
  await page.goto(url);
  await page.waitForFunction(() => webPage.stats.firstOutputFrameAt !== null, WAIT);
  const s = await page.evaluate(() => webPage.stats);
  firstParsed.push(s.firstOutputAt);
  firstFrame.push(s.firstOutputFrameAt);
  if (run === 0) {
    for (const f of files) {
      if (f.startsWith('/')) {
        const name = f === '/' ? 'index.html' : f.slice(1);
        const bytes = readFileSync(join(WEB_DIR, name));
        transfers.push({ name, bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length });
      }
    }
  }
  await context.close();
}

// 2. Idle CPU on the editing screen, and clicks in the glyph table.
const page = await browser.newPage();
await page.setViewport({ width: 1280, height: 760 });
await page.goto(url);
await page.waitForFunction(() => webPage.stats.firstOutputAt !== null, WAIT);
await page.keyboard.type('n');
await page.waitForFunction(() => webPage.stats.frames > 0, WAIT);
const settle = () => page.waitForFunction(() => webPage.events.length === 0 && webPage.stats.waitTimeout >= 100, WAIT);
await settle();
const geometry = await page.evaluate(() => {
  const c = document.getElementById('picture'), b = c.getBoundingClientRect();
  return { left: b.left, top: b.top, cssW: b.width, cssH: b.height, w: c.width, h: c.height };
});
const point = (px, py) => {
  const g = geometry;
  const rw = g.w * 3 >= g.h * 4 ? Math.floor(g.h * 4 / 3) : g.w, rh = g.w * 3 >= g.h * 4 ? g.h : Math.floor(g.w * 3 / 4);
  const rx = Math.floor((g.w - rw) / 2), ry = Math.floor((g.h - rh) / 2);
  return [g.left + (rx + (px + 0.5) * rw / 640) * g.cssW / g.w, g.top + (ry + (py + 0.5) * rh / 480) * g.cssH / g.h];
};
// Glyph 0 gets a stroke, so that selecting glyph 0 and glyph 1 in turn changes the grid.
for (const [x, y] of [[28, 68], [147, 187]]) {
  await page.mouse.move(...point(x, y));
  if (x === 28) await page.mouse.down(); else await page.mouse.up();
}
await settle();

const browserPid = browser.process().pid;
const before = cpuByProcess(browserPid);
await new Promise((r) => setTimeout(r, IDLE_SECONDS * 1000));
const afterIdle = cpuByProcess(browserPid);
const idle = {};
for (const [p, { type, seconds }] of Object.entries(afterIdle)) {
  if (before[p]) idle[type] = (idle[type] || 0) + (seconds - before[p].seconds) / IDLE_SECONDS * 100;
}

const latencies = [], paints = [];
for (let i = 0; i < CLICKS; ++i) {
  const glyph = i % 2 === 0 ? 1 : 0;
  await page.mouse.move(...point(341 + 17 * glyph + 8, 61 + 8));
  await settle();
  await new Promise((r) => setTimeout(r, 50));  // no frame due from the move
  await page.mouse.down();
  await page.mouse.up();
  await settle();
  const s = await page.evaluate(() => webPage.stats);
  latencies.push(s.frameAfterPointerDownAt - s.lastPointerDownAt);
  await page.waitForFunction(() => webPage.stats.paintAfterPointerDownAt !== null, WAIT);
  paints.push(await page.evaluate(() => webPage.stats.paintAfterPointerDownAt - webPage.stats.lastPointerDownAt));
}
await browser.close();
server.close();

const total = transfers.reduce((a, t) => a + t.gzip, 0);
console.log('file | bytes | gzip -9');
console.log('---|---:|---:');
for (const t of transfers.sort((a, b) => b.gzip - a.gzip)) console.log(`${t.name} | ${t.bytes} | ${t.gzip}`);
console.log(`**total** | ${transfers.reduce((a, t) => a + t.bytes, 0)} | **${total}** (${fmt(total / 1024)} KiB)`);
console.log('');
console.log(`first question, ${RUNS} fresh loads: parsed by the terminal at ${fmt(median(firstParsed))} ms median ` +
  `(min ${fmt(Math.min(...firstParsed))}, max ${fmt(Math.max(...firstParsed))}); its first frame at ${fmt(median(firstFrame))} ms median`);
console.log(`idle CPU over ${IDLE_SECONDS} s on the editing screen, % of a core: ` +
  Object.entries(idle).map(([k, v]) => `${k} ${fmt(v, 2)}`).join(', '));
console.log(`press in the glyph table to the changed frame on the canvas, ${CLICKS} clicks: median ${fmt(median(latencies), 2)} ms, ` +
  `max ${fmt(Math.max(...latencies), 2)} ms; to the browser's next rendering step ${fmt(median(paints), 2)} ms median`);
