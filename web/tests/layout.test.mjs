// The page as it appears in VStitcher's window at every display scaling and
// browser zoom, how it looks, and what it asks of the network (nothing: it
// ships as one file next to the DLL).
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdirSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startHarness, SUITE_TIMEOUT_MS, VIEWPORT } from './harness.mjs';

const STATUS = 'false:D:/Assets/Tex/VStitcher';
const options = { timeout: SUITE_TIMEOUT_MS };
const screenshotDir = process.env.VANTRIX_SCREENSHOT_DIR || path.join(os.tmpdir(), 'vantrix-settings-page');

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
      await s.browse.click();
      await s.deliver('browse:|<img src="http://127.0.0.1:9/y.png">');
      await s.save.click();
      await s.page.keyboard.press('Escape');
      await s.page.waitForLoadState('networkidle');
    });
    assert.deepEqual(seen, [harness.url]);
    assert.deepEqual(harness.requests.slice(served), ['/settings.html']);
  });
});

// Every control: in the viewport already, or brought into it by scrolling,
// and then not covered by anything else. Nothing is wider than the window.
function measureControls(ids = ['include-avatar', 'textures-folder', 'browse', 'save', 'cancel', 'show-status']) {
  const doc = document.documentElement;
  const inside = (r) => r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5;
  const problems = [];
  for (const id of ids) {
    const el = document.getElementById(id);
    let r = el.getBoundingClientRect();
    if (r.width < 8 || r.height < 8) problems.push(`${id} is ${r.width}x${r.height}`);
    const uncovered = () => {
      const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
      return hit && (hit === el || el.contains(hit)) ? null : hit;
    };
    if (!inside(r) || uncovered() !== null) {
      el.scrollIntoView({ block: 'nearest', inline: 'nearest' });
      r = el.getBoundingClientRect();
      if (!inside(r)) problems.push(`${id} cannot be scrolled into view`);
    }
    const hit = uncovered();
    if (hit !== null) {
      problems.push(`${id} is covered by ${hit ? hit.tagName.toLowerCase() + '.' + hit.className : 'nothing'}`);
    }
  }
  if (doc.scrollWidth > innerWidth) problems.push(`page is ${doc.scrollWidth}px wide in ${innerWidth}px`);
  return problems;
}

// The focused control, and the folder field's label with it, lie inside the viewport.
function focusedInView() {
  const el = document.activeElement;
  // Inside the viewport, and not behind anything (the button bar, say).
  const visible = (node) => {
    const r = node.getBoundingClientRect();
    if (!(r.width > 0 && r.left >= 0 && r.top >= 0 && r.right <= innerWidth + 0.5 && r.bottom <= innerHeight + 0.5)) {
      return false;
    }
    const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
    return !!hit && (hit === node || node.contains(hit) || hit.contains(node));
  };
  const label = el.id === 'textures-folder' ? document.querySelector('label[for="textures-folder"]') : null;
  return { id: el.id, visible: visible(el), labelVisible: label ? visible(label) : null };
}

const WINDOWS = [
  ['host window', VIEWPORT],
  ['larger window', { width: 900, height: 480 }],
];
const SCALES = [
  // [name, display scaling, browser zoom]
  ['100%', 1, 1],
  ['125%', 1.25, 1],
  ['150%', 1.5, 1],
  ['200%', 2, 1],
  ['100% zoomed to 200%', 1, 2],
  ['150% zoomed to 200%', 1.5, 2],
];
const longFolder = 'D:\\' + 'VeryLongFolderName\\'.repeat(20) + 'Textures';

describe('every control is reachable at every scale', options, () => {
  mkdirSync(screenshotDir, { recursive: true });
  for (const [windowName, window] of WINDOWS) {
    for (const [scaleName, deviceScale, zoom] of SCALES) {
      test(`${windowName} ${window.width}x${window.height} at ${scaleName}`, async () => {
        await withPage({ window, deviceScale, zoom }, async (s) => {
          // A long folder and the note on an unreadable choice, which wraps
          // where the window is narrow, are the worst case for room.
          await s.deliver(`True:${longFolder}`);
          assert.equal(await s.avatarNote.isVisible(), true);
          assert.equal(await s.focusedId(), 'textures-folder');
          assert.deepEqual(await s.page.evaluate(focusedInView),
            { id: 'textures-folder', visible: true, labelVisible: true }, 'on opening');

          const file = path.join(screenshotDir,
            `settings-page-${window.width}x${window.height}-${deviceScale * 100}${zoom === 1 ? '' : `-zoom${zoom * 100}`}.png`);
          const png = await s.page.screenshot({ path: file });
          // The picture is as large as the window, in device pixels.
          assert.ok(Math.abs(png.readUInt32BE(16) - window.width) <= 1, `width ${png.readUInt32BE(16)}`);
          assert.ok(Math.abs(png.readUInt32BE(20) - window.height) <= 1, `height ${png.readUInt32BE(20)}`);

          assert.deepEqual(await s.page.evaluate(measureControls), []);

          // Keyboard round trip: forwards through every control and back; each
          // one in view as it takes focus, the folder field with its label.
          await s.folder.focus();
          const forward = ['browse', 'save', 'cancel'];
          const backward = ['save', 'browse', 'textures-folder', 'include-avatar'];
          const seen = [];
          for (const [key, ids] of [['Tab', forward], ['Shift+Tab', backward]]) {
            for (const id of ids) {
              await s.page.keyboard.press(key);
              const focus = await s.page.evaluate(focusedInView);
              seen.push(focus);
              assert.equal(focus.id, id, `${key} to ${id}`);
            }
          }
          assert.deepEqual(seen.filter((f) => !f.visible || f.labelVisible === false), [], 'focus out of view');
        });
      });
    }
  }

  test('a notice on the page wraps instead of widening it', async () => {
    await withPage({ deviceScale: 2 }, async (s) => {
      await s.deliver('no settings here');
      assert.match(await s.message.textContent(), /cannot be read/);
      const box = await s.message.boundingBox();
      assert.ok(box.width <= s.viewport.width, `message ${box.width}px wide`);
      assert.deepEqual(await s.page.evaluate(measureControls), []);
    });
  });
});

describe('at 100% the 500x200 window holds it all, laid out as a native dialog', options, () => {
  const cases = [
    // [name, how the page is opened, status texts, whether the avatar note shows]
    ['before any status message', {}, []],
    ['with settings shown', {}, [STATUS]],
    ['with a very long folder', {}, [`true:${longFolder}`]],
    ['with a notice', {}, ['not settings']],
    ['outside VStitcher, with its notice', { withHost: false }, []],
    ['with the note on an unreadable choice', {}, ['True:D:/Assets/Tex/VStitcher'], true],
    ['with the note, a very long folder and a notice', {}, [`1:${longFolder}`, 'not settings'], true],
  ];

  for (const [name, openOptions, texts, note = false] of cases) {
    test(name, async () => {
      await withPage(openOptions, async (s) => {
        for (const text of texts) await s.deliver(text);
        assert.equal(await s.avatarNote.isVisible(), note);
        const size = await s.page.evaluate(() => ({
          width: document.documentElement.scrollWidth, height: document.documentElement.scrollHeight,
        }));
        assert.ok(size.width <= VIEWPORT.width, `scrollWidth ${size.width}`);
        assert.ok(size.height <= VIEWPORT.height, `scrollHeight ${size.height}`);
        assert.deepEqual(await s.page.evaluate(measureControls), []);

        // Save then Cancel, side by side, in the bottom-right corner; Browse… right of the field.
        const save = await s.save.boundingBox();
        const cancel = await s.cancel.boundingBox();
        const folder = await s.folder.boundingBox();
        const browse = await s.browse.boundingBox();
        assert.ok(save.x + save.width <= cancel.x, 'Save sits left of Cancel');
        assert.ok(Math.abs(save.y - cancel.y) < 1, 'buttons share a row');
        assert.ok(cancel.x + cancel.width > VIEWPORT.width - 40, 'Cancel is at the right edge');
        assert.ok(cancel.y > VIEWPORT.height / 2, 'buttons are at the bottom');
        assert.ok(folder.x + folder.width <= browse.x && Math.abs(folder.y - browse.y) < 1, 'Browse… beside the field');
        for (const box of [save, cancel, browse]) assert.ok(box.width >= 70 && box.height >= 22);
      });
    });
  }
});

// WCAG's relative luminance and contrast ratios, measured in the page: the
// edges of the `edged` controls against what surrounds them and against their
// own fill, the fill of the `filled` ones, and the text of the elements that
// `texts` selects, each against its backdrop.
function contrastChecks({ edged, filled, texts }) {
  const parse = (css) => css.match(/[\d.]+/g).slice(0, 4).map(Number);
  const lum = ([r, g, b]) => {
    const ch = (v) => { v /= 255; return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4; };
    return 0.2126 * ch(r) + 0.7152 * ch(g) + 0.0722 * ch(b);
  };
  const ratio = (a, b) => {
    const [x, y] = [lum(parse(a)), lum(parse(b))].sort((m, n) => n - m);
    return (x + 0.05) / (y + 0.05);
  };
  // The first opaque background at or above the element.
  const backdrop = (el) => {
    for (let node = el; node; node = node.parentElement) {
      const bg = getComputedStyle(node).backgroundColor;
      const rgba = parse(bg);
      if (rgba.length < 4 || rgba[3] > 0) return bg;
    }
    return 'rgb(255, 255, 255)';
  };
  const rows = [];
  for (const id of edged) {
    const el = document.getElementById(id);
    const style = getComputedStyle(el);
    const around = backdrop(el.parentElement);
    for (const side of ['Top', 'Right', 'Bottom', 'Left']) {
      rows.push({ id, side, ratio: Math.min(ratio(style[`border${side}Color`], around),
        ratio(style[`border${side}Color`], style.backgroundColor)) });
    }
  }
  // A default button stands out by its fill.
  for (const id of filled) {
    const el = document.getElementById(id);
    rows.push({ id, side: 'fill', ratio: ratio(getComputedStyle(el).backgroundColor, backdrop(el.parentElement)) });
  }
  const textRows = texts ? [...document.querySelectorAll(texts)].filter((el) => el.textContent)
    .map((el) => ({ text: el.textContent.slice(0, 30), problem: el.classList.contains('problem'),
      ratio: ratio(getComputedStyle(el).color, backdrop(el)) })) : [];
  const body = getComputedStyle(document.body);
  const note = document.getElementById('include-avatar-note');
  return {
    rows,
    texts: textRows,
    text: ratio(body.color, body.backgroundColor),
    note: note.hidden ? null : ratio(getComputedStyle(note).color, backdrop(note)),
    bodyBackground: lum(parse(body.backgroundColor)),
  };
}

const SETTINGS_CONTRAST = { edged: ['textures-folder', 'browse', 'cancel'], filled: ['save'] };
const STATUS_CONTRAST = { edged: ['copy-details', 'open-log-folder'], filled: ['back'],
  texts: '#status-sections > *, #status-note' };

describe('looks', options, () => {
  for (const colorScheme of ['light', 'dark']) {
    test(`${colorScheme}: control edges have at least 3:1 contrast, text 4.5:1`, async () => {
      await withPage({ colorScheme }, async (s) => {
        await s.deliver(STATUS);
        const { rows, text, bodyBackground } = await s.page.evaluate(contrastChecks, SETTINGS_CONTRAST);
        assert.equal(rows.length, 13);
        assert.deepEqual(rows.filter((r) => !(r.ratio >= 3)), []);
        assert.ok(text >= 4.5, `text contrast ${text}`);
        // The page follows the system's colour scheme.
        if (colorScheme === 'dark') assert.ok(bodyBackground < 0.05, `dark background ${bodyBackground}`);
        else assert.ok(bodyBackground > 0.8, `light background ${bodyBackground}`);
        await s.page.screenshot({ path: path.join(screenshotDir, `settings-page-${colorScheme}.png`) });

        // The note on an unreadable choice is text like any other.
        await s.deliver('True:D:/Assets/Tex/VStitcher');
        const { note } = await s.page.evaluate(contrastChecks, SETTINGS_CONTRAST);
        assert.ok(note >= 4.5, `note contrast ${note}`);
        await s.page.screenshot({ path: path.join(screenshotDir, `settings-page-${colorScheme}-note.png`) });
      });
    });
  }
});

describe('the Status view\'s looks', options, () => {
  for (const colorScheme of ['light', 'dark']) {
    test(`${colorScheme}: button edges at least 3:1, every text and every problem 4.5:1`, async () => {
      await withPage({ colorScheme }, async (s) => {
        await s.deliver(STATUS);
        await s.showStatus.click();
        await s.deliver(statusAnswer());
        await s.openLogFolder.click();
        await s.deliver('open-log-folder:|The log\'s folder does not exist.');
        const { rows, texts } = await s.page.evaluate(contrastChecks, STATUS_CONTRAST);
        assert.equal(rows.length, 9);
        assert.deepEqual(rows.filter((r) => !(r.ratio >= 3)), []);
        assert.ok(texts.some((t) => t.problem) && texts.some((t) => !t.problem));
        assert.deepEqual(texts.filter((t) => !(t.ratio >= 4.5)), []);
        await s.page.screenshot({ path: path.join(screenshotDir, `status-view-${colorScheme}.png`) });
      });
    });
  }
});

describe('screenshot', options, () => {
  test('writes settings-page.png, the README\'s picture: the whole host window at 100%', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    const file = path.join(screenshotDir, 'settings-page.png');
    await withPage({}, async (s) => {
      await s.deliver(STATUS);
      // All of the page is in the picture: nothing scrolled away above or below.
      assert.deepEqual(await s.page.evaluate(() => ({ top: scrollY, scrolls: document.documentElement.scrollHeight > innerHeight })),
        { top: 0, scrolls: false });
      const png = await s.page.screenshot({ path: file });
      // PNG signature, and the size of the host window.
      assert.equal(png.subarray(1, 4).toString('latin1'), 'PNG');
      assert.ok(Math.abs(png.readUInt32BE(16) - VIEWPORT.width) <= 1);
      assert.ok(Math.abs(png.readUInt32BE(20) - VIEWPORT.height) <= 1);
    });
  });

  test('writes status-view.png, the page protocol\'s picture of the Status view at 100%', async () => {
    mkdirSync(screenshotDir, { recursive: true });
    await withPage({}, async (s) => {
      await s.deliver(STATUS);
      await s.showStatus.click();
      await s.deliver(statusAnswer({ onlyVersion10: true }));
      const png = await s.page.screenshot({ path: path.join(screenshotDir, 'status-view.png') });
      assert.ok(Math.abs(png.readUInt32BE(16) - VIEWPORT.width) <= 1);
      assert.ok(Math.abs(png.readUInt32BE(20) - VIEWPORT.height) <= 1);
    });
  });
});

// A Status answer with long paths and every kind of line, the worst case for room.
function statusAnswer({ onlyVersion10 = false } = {}) {
  const home = 'C:\\Users\\Designer\\AppData\\Local\\Orvane';
  const answer = {
    renderer: { version: onlyVersion10 ? 10 : 9, for_all_users: onlyVersion10,
      program: onlyVersion10 ? 'C:\\Program Files\\Orvane\\Vantrix 10\\bin\\Vantrix.exe' : `${home}\\Vantrix 9\\bin\\Vantrix.exe` },
    live_link: onlyVersion10 ? null : { version: 9, for_all_users: false, folder: `${home}\\Vantrix 9\\bin`,
      files: [{ path: `${home}\\Vantrix 9\\bin\\orvvantrixlive6_32.so`, exists: false },
        { path: `${home}\\Vantrix 9\\bin\\orvvantrixlive6_64.so`, exists: false }] },
    textures: { folder: longFolder, exists: false, is_folder: false, is_default: false,
      default: { folder: 'D:/Assets/Tex/VStitcher', source: 'settings-file',
        settings_file: `${home}\\Vantrix ${onlyVersion10 ? 10 : 9}\\resources\\VX9Settings.xml` } },
    log: { path: `${home}\\Vantrix ${onlyVersion10 ? 10 : 9}\\resources\\sceneapi.log`, exists: true, size: 48213,
      folder_exists: true },
    renders: [
      { garment: 'Summer Dress', started: '2025-03-14 10:42:07', outcome: 'failed', seconds: 21, reason: 'VANTRIX IMPORT FAILED' },
      { garment: 'Coat', started: '2025-03-14 10:40:51', outcome: 'failed', seconds: 21, reason: 'VANTRIX IMPORT FAILED' },
      { garment: 'Robe d\u2019\u00e9t\u00e9 \u590f', started: '2025-03-14 10:39:02', outcome: 'failed', seconds: 0,
        reason: 'CREATE VANTRIX PROCESS FAILED' },
    ],
  };
  return `status:|${JSON.stringify(answer)}`;
}

const STATUS_CONTROLS = ['copy-details', 'open-log-folder', 'back'];

// The share of the window's height that stays put while the page scrolls:
// the boxes that are fixed, or sticky, each where it stands with the page
// scrolled to its top and to its end, overlaps counted once. The page scrolls
// as a document, so nothing else can stay put.
function stationaryShare() {
  const spans = [];
  for (const to of [0, document.documentElement.scrollHeight]) {
    scrollTo(0, to);
    for (const el of document.querySelectorAll('body *')) {
      const { position } = getComputedStyle(el);
      if (position !== 'fixed' && position !== 'sticky') continue;
      const r = el.getBoundingClientRect();
      const top = Math.max(r.top, 0);
      const bottom = Math.min(r.bottom, innerHeight);
      if (r.width > 0 && bottom > top) spans.push([top, bottom, el.id || el.className]);
    }
  }
  scrollTo(0, 0);
  spans.sort((a, b) => a[0] - b[0]);
  let covered = 0;
  let end = 0;
  for (const [top, bottom] of spans) {
    covered += Math.max(0, bottom - Math.max(top, end));
    end = Math.max(end, bottom);
  }
  return { share: covered / innerHeight, parts: [...new Set(spans.map((span) => span[2]))] };
}

describe('what stays put while the page scrolls takes at most half of the window', options, () => {
  const scales = [...SCALES.slice(0, 3), ['175%', 1.75, 1], ...SCALES.slice(3)];
  const views = [
    // [name, how the view is brought up, with its longest texts]
    ['settings', async (s) => {
      await s.deliver(`True:${longFolder}`);
      await s.deliver('no settings here');
    }],
    ['Status', async (s) => {
      await s.deliver(STATUS);
      await s.showStatus.click();
      await s.deliver(statusAnswer());
      await s.openLogFolder.click();
      await s.deliver('open-log-folder:|The log\'s folder does not exist.');
    }],
  ];
  for (const [windowName, window] of WINDOWS) {
    for (const [scaleName, deviceScale, zoom] of scales) {
      for (const [viewName, bringUp] of views) {
        test(`${viewName}, ${windowName} ${window.width}x${window.height} at ${scaleName}`, async () => {
          await withPage({ window, deviceScale, zoom }, async (s) => {
            await bringUp(s);
            const { share, parts } = await s.page.evaluate(stationaryShare);
            assert.ok(share <= 0.5, `${Math.round(share * 100)}% of the window stays put (${parts.join(', ')})`);
          });
        });
      }
    }
  }

  // Where the note and the buttons end the details, a note after a press
  // lengthens the page under them: the press and what it says stay in sight,
  // not behind Back's bar, wherever the window has the height for both.
  for (const [windowName, window] of WINDOWS) {
    for (const [scaleName, deviceScale, zoom] of scales) {
      test(`a note after Open log folder, ${windowName} ${window.width}x${window.height} at ${scaleName}`, async () => {
        await withPage({ window, deviceScale, zoom }, async (s) => {
          await s.deliver(STATUS);
          await s.showStatus.click();
          await s.deliver(statusAnswer());
          await s.page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
          await s.openLogFolder.click();
          await s.deliver('open-log-folder:|The log\'s folder does not exist.');
          const hidden = await s.page.evaluate(() => ['status-note', 'open-log-folder'].filter((id) => {
            const el = document.getElementById(id);
            const r = el.getBoundingClientRect();
            if (!(r.top >= 0 && r.bottom <= innerHeight + 0.5)) return true;
            const hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
            return !hit || !(hit === el || el.contains(hit));
          }));
          if (s.viewport.height >= 100) assert.deepEqual(hidden, []);
        });
      });
    }
  }
});

describe('the Status view at every scale', options, () => {
  for (const [windowName, window] of WINDOWS) {
    for (const [scaleName, deviceScale, zoom] of SCALES) {
      test(`${windowName} ${window.width}x${window.height} at ${scaleName}`, async () => {
        await withPage({ window, deviceScale, zoom }, async (s) => {
          await s.deliver(STATUS);
          await s.showStatus.click();
          await s.deliver(statusAnswer());
          await s.page.screenshot({ path: path.join(screenshotDir,
            `status-view-${window.width}x${window.height}-${deviceScale * 100}${zoom === 1 ? '' : `-zoom${zoom * 100}`}.png`) });
          // The details begin in view, with the focus on them.
          assert.equal(await s.focusedId(), 'status-details');
          assert.equal(await s.page.evaluate(() => document.getElementById('status-details').getBoundingClientRect().top >= 0), true);
          assert.deepEqual(await s.page.evaluate(measureControls, STATUS_CONTROLS), []);
          // Every line can be scrolled to, none wider than the window.
          assert.deepEqual(await s.page.evaluate(() => [...document.querySelectorAll('#status-sections > *')]
            .filter((el) => el.getBoundingClientRect().right > innerWidth + 0.5).map((el) => el.textContent)), []);
          // Keyboard round trip over the buttons, each in view as it takes focus.
          await s.statusDetails.focus();
          const seen = [];
          for (const [key, ids] of [['Tab', STATUS_CONTROLS], ['Shift+Tab', ['open-log-folder', 'copy-details']]]) {
            for (const id of ids) {
              await s.page.keyboard.press(key);
              const focus = await s.page.evaluate(focusedInView);
              seen.push(focus);
              assert.equal(focus.id, id, `${key} to ${id}`);
            }
          }
          assert.deepEqual(seen.filter((f) => !f.visible), [], 'focus out of view');
          // A note after a button press, with the details scrolled to their end,
          // stays in sight with the buttons wherever the window has room for both.
          await s.page.evaluate(() => scrollTo(0, document.documentElement.scrollHeight));
          await s.openLogFolder.click();
          await s.deliver('open-log-folder:|The log\'s folder does not exist.');
          const sight = await s.page.evaluate(() => {
            const inside = (el) => {
              const r = el.getBoundingClientRect();
              return r.width > 0 && r.top >= 0 && r.bottom <= innerHeight + 0.5 && r.right <= innerWidth + 0.5;
            };
            return { room: innerHeight >= 120, note: inside(document.getElementById('status-note')),
              button: inside(document.getElementById('open-log-folder')) };
          });
          if (sight.room) assert.deepEqual(sight, { room: true, note: true, button: true });
          assert.deepEqual(await s.page.evaluate(measureControls, STATUS_CONTROLS), []);
        });
      });
    }
  }

  test('at 100% the view keeps the settings view\'s size and its buttons in the bottom row', async () => {
    await withPage({}, async (s) => {
      await s.deliver(STATUS);
      const before = await s.cancel.boundingBox();
      await s.showStatus.click();
      await s.deliver(statusAnswer());
      const back = await s.back.boundingBox();
      const copy = await s.copyDetails.boundingBox();
      assert.ok(Math.abs(back.y - before.y) < 1 && Math.abs(back.x + back.width - (before.x + before.width)) < 1,
        'Back takes Cancel\'s place');
      assert.ok(copy.x < 40 && Math.abs(copy.y - back.y) < 1, 'Copy details at the left of the same row');
      assert.ok(await s.page.evaluate(() => document.documentElement.scrollWidth <= innerWidth));
    });
  });
});
