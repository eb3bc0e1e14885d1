// Shared set-up for the settings page tests: Debian's Chromium driven by
// playwright-core, the page served from 127.0.0.1, and a stand-in for
// VStitcher's WebView2 bridge.
import { accessSync, constants, readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const PAGE_FILE = path.join(here, '..', 'settings.html');
export const VIEWPORT = { width: 500, height: 200 };
// Every Playwright wait gives up after this long, so a broken page fails
// a test instead of hanging the run.
const ACTION_TIMEOUT_MS = 5_000;
export const SUITE_TIMEOUT_MS = 120_000;

const CHROMIUM_FLAGS = [
  '--disable-gpu',
  '--disable-quic',
  '--no-first-run',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
];

function findChromium() {
  const candidates = [];
  if (process.env.CHROMIUM) candidates.push(process.env.CHROMIUM);
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    if (dir) candidates.push(path.join(dir, 'chromium'), path.join(dir, 'chromium-browser'));
  }
  candidates.push('/usr/bin/chromium');
  for (const file of candidates) {
    try {
      accessSync(file, constants.X_OK);
      return file;
    } catch { /* try the next one */ }
  }
  throw new Error('Chromium not found: install Debian\'s chromium or set CHROMIUM');
}

// Runs inside the page before any of its scripts: plays the host's side of
// the WebView2 bridge. Records what the page posts and lets the test send.
function installFakeWebview() {
  const target = new EventTarget();
  const posted = [];
  window.chrome = window.chrome || {};
  window.chrome.webview = {
    postMessage(message) { posted.push(message); },
    addEventListener(type, listener) { target.addEventListener(type, listener); },
    removeEventListener(type, listener) { target.removeEventListener(type, listener); },
  };
  Object.defineProperty(window, '__fakeHost', {
    value: {
      posted,
      deliver(data) { target.dispatchEvent(new MessageEvent('message', { data })); },
    },
  });
}

function startServer() {
  const page = readFileSync(PAGE_FILE);
  const requests = [];
  const server = createServer((req, res) => {
    requests.push(req.url);
    if (req.method === 'GET' && req.url === '/settings.html') {
      res.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8', 'Cache-Control': 'no-store' });
      res.end(page);
    } else {
      res.writeHead(404).end();
    }
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      resolve({ server, requests, url: `http://127.0.0.1:${port}/settings.html` });
    });
  });
}

export async function startHarness() {
  const { server, requests, url } = await startServer();
  let browser;
  try {
    browser = await chromium.launch({
      executablePath: findChromium(),
      headless: true,
      args: CHROMIUM_FLAGS,
      timeout: 30_000,
    });
  } catch (err) {
    server.close();
    throw err;
  }

  // withHost: false opens the page as a plain browser would, without the bridge.
  // window: the host window's size in device pixels; deviceScale: Windows'
  // display scaling; zoom: the browser's zoom. Chromium's zoom, like display
  // scaling, shrinks the CSS viewport and raises devicePixelRatio by its
  // factor, so both are emulated through the device scale factor.
  // permissions: what the page may use besides (the clipboard, say).
  async function open({
    withHost = true, beforeLoad, window = VIEWPORT, deviceScale = 1, zoom = 1, colorScheme = 'light', permissions = [],
  } = {}) {
    const factor = deviceScale * zoom;
    const viewport = { width: Math.round(window.width / factor), height: Math.round(window.height / factor) };
    const context = await browser.newContext({ viewport, deviceScaleFactor: factor, colorScheme, permissions });
    context.setDefaultTimeout(ACTION_TIMEOUT_MS);
    const page = await context.newPage();
    const errors = [];
    const dialogs = [];
    page.on('pageerror', (err) => errors.push(err));
    page.on('dialog', (dialog) => { dialogs.push(dialog.message()); dialog.dismiss().catch(() => {}); });
    if (withHost) await page.addInitScript(installFakeWebview);
    if (beforeLoad) await beforeLoad(page);
    await page.goto(url);

    // What a screen reader hears besides the box's name: Chromium's own
    // accessibility tree, so hidden or empty parts count as it counts them.
    const cdp = await context.newCDPSession(page);
    const avatarDescription = async () => {
      const { nodes } = await cdp.send('Accessibility.getFullAXTree');
      const box = nodes.find((node) => node.role && node.role.value === 'checkbox');
      return box && box.description ? box.description.value : '';
    };

    return {
      page,
      url,
      errors,
      dialogs,
      avatar: page.getByRole('checkbox', { name: 'Include avatar', exact: true }),
      avatarNote: page.locator('#include-avatar-note'),
      avatarDescription,
      folder: page.getByLabel('Textures folder'),
      viewport,
      browse: page.getByRole('button', { name: 'Browse…', exact: true }),
      save: page.getByRole('button', { name: 'Save', exact: true }),
      message: page.getByRole('status'),
      cancel: page.getByRole('button', { name: 'Cancel', exact: true }),
      showStatus: page.getByRole('button', { name: 'Status', exact: true }),
      statusDetails: page.getByRole('region', { name: 'Status', exact: true }),
      copyDetails: page.getByRole('button', { name: 'Copy details', exact: true }),
      openLogFolder: page.getByRole('button', { name: 'Open log folder', exact: true }),
      back: page.getByRole('button', { name: 'Back', exact: true }),
      deliver: (text) => page.evaluate((t) => window.__fakeHost.deliver(t), text),
      posted: () => page.evaluate(() => window.__fakeHost.posted.slice()),
      focusedId: () => page.evaluate(() => document.activeElement && document.activeElement.id),
      close: () => context.close(),
    };
  }

  return {
    url,
    requests,
    open,
    async close() {
      await browser.close();
      await new Promise((resolve) => server.close(resolve));
    },
  };
}
