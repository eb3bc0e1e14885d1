// The page as it appears in VStitcher's fixed 500x200 window, and what it
// asks of the network (nothing: it ships as one file next to the DLL).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHarness, SUITE_TIMEOUT_MS, VIEWPORT } from './harness.mjs';

const STATUS = 'false:D:/Assets/Tex/VStitcher';
const options = { timeout: SUITE_TIMEOUT_MS };

let harness;
before(async () => { harness = await startHarness(); }, options);
after(async () => { await harness?.close(); });

async function withPage(openOptions, body) {
  const s = await harness.open(openOptions);
  try {
    await body(s);
    assert.deepEqual(s.errors.map(String), [], 'page raised script errors');
  } finally {
    await s.close();
  }
}

describe('network', options, () => {
  test('only the page itself is ever requested', async () => {
    const seen = [];
    const served = harness.requests.length;
    await withPage({
      beforeLoad: (page) => page.route('**/*', (route) => {
        seen.push(route.request().url());
        // Let the page through; anything else would have been a fetch from outside.
        return route.request().url() === harness.url ? route.continue() : route.abort();
      }),
    }, async (s) => {
      await s.deliver('false:<img src="http://127.0.0.1:9/x.png">');
      await s.deliver(STATUS);
      await s.avatar.click();
      await s.folder.fill('E:\\Tex');
      await s.save.click();
      await s.page.keyboard.press('Escape');
      await s.page.waitForLoadState('networkidle');
    });
    assert.deepEqual(seen, [harness.url]);
    assert.deepEqual(harness.requests.slice(served), ['/settings.html']);
  });
});

describe('fits the 500x200 window', options, () => {
  const longFolder = 'D:\\' + 'VeryLongFolderName\\'.repeat(20) + 'Textures';
  const cases = [
    // [name, how the page is opened, status text or null]
    ['before any status message', {}, null],
    ['with settings shown', {}, STATUS],
    ['with a very long folder', {}, `true:${longFolder}`],
    ['outside VStitcher, with its notice', { withHost: false }, null],
  ];

  for (const [name, openOptions, text] of cases) {
    test(name, async () => {
      await withPage(openOptions, async (s) => {
        if (text !== null) await s.deliver(text);
        const layout = await s.page.evaluate(() => {
          const doc = document.documentElement;
          const outside = [];
          for (const el of document.querySelectorAll('body *')) {
            const r = el.getBoundingClientRect();
            if (r.width === 0 && r.height === 0) continue;
            if (r.left < 0 || r.top < 0 || r.right > innerWidth || r.bottom > innerHeight) {
              outside.push(`${el.tagName.toLowerCase()}#${el.id}.${el.className}`);
            }
          }
          return { scrollWidth: doc.scrollWidth, scrollHeight: doc.scrollHeight, outside };
        });
        assert.ok(layout.scrollWidth <= VIEWPORT.width, `scrollWidth ${layout.scrollWidth}`);
        assert.ok(layout.scrollHeight <= VIEWPORT.height, `scrollHeight ${layout.scrollHeight}`);
        assert.deepEqual(layout.outside, []);

        // Native dialog layout: Save then Cancel, side by side, in the bottom-right corner.
        const save = await s.save.boundingBox();
        const cancel = await s.cancel.boundingBox();
        assert.ok(save.x + save.width <= cancel.x, 'Save sits left of Cancel');
        assert.ok(Math.abs(save.y - cancel.y) < 1, 'buttons share a row');
        assert.ok(cancel.x + cancel.width > VIEWPORT.width - 40, 'Cancel is at the right edge');
        assert.ok(cancel.y > VIEWPORT.height / 2, 'buttons are at the bottom');
        for (const box of [save, cancel]) assert.ok(box.width >= 70 && box.height >= 22);
      });
    });
  }
});

describe('screenshot', options, () => {
  test('writes settings-page.png', async () => {
    const dir = process.env.VANTRIX_SCREENSHOT_DIR || os.tmpdir();
    mkdirSync(dir, { recursive: true });
    const file = path.join(dir, 'settings-page.png');
    await withPage({}, async (s) => {
      await s.deliver(STATUS);
      const png = await s.page.screenshot({ path: file });
      // PNG signature, and the size of the host window.
      assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [VIEWPORT.width, VIEWPORT.height]);
    });
  });
});
