// The page checked by axe-core, the accessibility engine most audits use: WCAG
// 2.1 A and AA and axe's best practices, on both views, light and dark, at
// 100% and 200%. Any violation fails, listed with its rule, impact and nodes.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { startHarness, SUITE_TIMEOUT_MS } from './harness.mjs';

const axeSource = createRequire(import.meta.url)('axe-core').source;
const RULE_TAGS = ['wcag2a', 'wcag2aa', 'wcag21a', 'wcag21aa', 'best-practice'];
const options = { timeout: SUITE_TIMEOUT_MS };

const RES9 = 'C:\\Users\\Designer\\AppData\\Local\\Orvane\\Vantrix 9\\resources';
const BIN9 = 'C:\\Users\\Designer\\AppData\\Local\\Orvane\\Vantrix 9\\bin';
// What a designer's machine answers: a working renderer, a machine-wide
// preset, and one failed render, so that problem lines are drawn too.
const STATUS_ANSWER = `status:|${JSON.stringify({
  renderer: { version: 9, for_all_users: false, program: `${BIN9}\\Vantrix.exe` },
  live_link: { version: 9, for_all_users: false, folder: BIN9,
    files: [{ path: `${BIN9}\\orvvantrixlive6_64.so`, exists: true }] },
  live_link_helper: { running: true, pid: 4242, last_exit_code: null,
    program: 'C:\\Program Files\\VStitcher\\Plugins\\VantrixLiveLink.exe', program_exists: true },
  textures: { folder: 'D:\\Tex', exists: true, is_folder: true, is_default: false,
    default: { folder: 'D:/Assets/Tex/VStitcher', source: 'settings-file', settings_file: `${RES9}\\VX9Settings.xml` } },
  settings: { include_avatar: { value: 'true', source: 'user' }, textures_dir: { value: 'D:\\Tex', source: 'machine' } },
  log: { path: `${RES9}\\sceneapi.log`, exists: true, size: 48213, folder_exists: true },
  renders: [
    { garment: 'Coat', started: '2025-03-14 10:40:51', outcome: 'failed', seconds: 21, reason: 'VANTRIX IMPORT FAILED' },
    { garment: 'Summer Dress', started: '2025-03-14 10:39:02', outcome: 'arrived', seconds: 1 },
  ],
})}`;

const VIEWS = [
  // [name, how the view is brought up]
  ['settings', async (s) => {
    await s.deliver('true:D:\\Tex');
  }],
  ['settings with the note on an unreadable choice', async (s) => {
    await s.deliver('True:D:\\Tex');
  }],
  ['Status, with a note after Open log folder', async (s) => {
    await s.deliver('true:D:\\Tex');
    await s.showStatus.click();
    await s.deliver(STATUS_ANSWER);
    await s.openLogFolder.click();
    await s.deliver('open-log-folder:|The log\'s folder does not exist.');
  }],
];

let harness;
before(async () => { harness = await startHarness(); }, options);
after(async () => { await harness?.close(); });

// One line per violation and node, so a failure says what to fix and where.
function report(violations) {
  return violations.flatMap((v) => v.nodes.map((n) => `${v.id} (${v.impact}): ${n.target.join(' ')}`)).join('\n');
}

describe('axe-core finds nothing', options, () => {
  for (const [viewName, bringUp] of VIEWS) {
    for (const colorScheme of ['light', 'dark']) {
      for (const deviceScale of [1, 2]) {
        test(`${viewName}, ${colorScheme}, at ${deviceScale * 100}%`, async () => {
          const s = await harness.open({ colorScheme, deviceScale });
          try {
            await bringUp(s);
            // Evaluated through the debugger, which the page's script policy does not govern.
            await s.page.evaluate(axeSource);
            const { violations, passes } = await s.page.evaluate((tags) => window.axe.run(document, {
              runOnly: { type: 'tag', values: tags }, resultTypes: ['violations'],
            }), RULE_TAGS);
            assert.ok(passes.length > 0, 'axe ran no rule');
            assert.equal(violations.length, 0, `axe-core violations:\n${report(violations)}`);
            assert.deepEqual(s.errors.map(String), [], 'page raised script errors');
          } finally {
            await s.close();
          }
        });
      }
    }
  }
});
