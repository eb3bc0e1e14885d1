// The Status view: what it asks the plug-in, how it draws the answer in plain
// words, what Copy details puts on the clipboard, and how it keeps to its
// texts whatever the answer holds.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, SUITE_TIMEOUT_MS } from './harness.mjs';

const SETTINGS = 'false:D:/Assets/Tex/VStitcher';
const options = { timeout: SUITE_TIMEOUT_MS };

const BIN9 = 'C:\\Users\\Designer\\AppData\\Local\\Orvane\\Vantrix 9\\bin';
const RES9 = 'C:\\Users\\Designer\\AppData\\Local\\Orvane\\Vantrix 9\\resources';

// A machine where everything works: Vantrix 9 for this user.
function working() {
  return {
    renderer: { version: 9, for_all_users: false, program: `${BIN9}\\Vantrix.exe` },
    live_link: {
      version: 9, for_all_users: false, folder: BIN9,
      files: [{ path: `${BIN9}\\orvvantrixlive6_32.so`, exists: false },
        { path: `${BIN9}\\orvvantrixlive6_64.so`, exists: true }],
    },
    live_link_helper: {
      running: true, pid: 4242, last_exit_code: null,
      program: 'C:\\Program Files\\VStitcher\\Plugins\\VantrixLiveLink.exe', program_exists: true,
    },
    textures: {
      folder: 'D:/Assets/Tex/VStitcher', exists: true, is_folder: true, is_default: true,
      default: { folder: 'D:/Assets/Tex/VStitcher', source: 'settings-file', settings_file: `${RES9}\\VX9Settings.xml` },
    },
    log: { path: `${RES9}\\sceneapi.log`, exists: true, size: 48213, folder_exists: true },
    renders: [
      { garment: 'Coat', started: '2025-03-14 10:40:51', outcome: 'failed', seconds: 21, reason: 'VANTRIX IMPORT FAILED' },
      { garment: 'Summer Dress', started: '2025-03-14 10:39:02', outcome: 'arrived', seconds: 1 },
    ],
  };
}

function status(change = () => {}) {
  const s = working();
  change(s);
  return `status:|${JSON.stringify(s)}`;
}

let harness;
let s;

before(async () => { harness = await startHarness(); }, options);
after(async () => { await harness?.close(); });

async function openPage(openOptions) {
  s = await harness.open(openOptions);
  await s.deliver(SETTINGS);
}

beforeEach(async () => { await openPage(); });
afterEach(async () => {
  const errors = s.errors.map(String);
  await s.close();
  assert.deepEqual(errors, [], 'page raised script errors');
  assert.deepEqual(s.dialogs, [], 'page opened dialogs');
});

// The view as a reader sees it: each heading with its lines.
function drawn() {
  return s.page.evaluate(() => {
    const out = [];
    for (const el of document.querySelectorAll('#status-sections > *')) {
      if (el.tagName === 'H2') out.push([el.textContent, []]);
      else out[out.length - 1][1].push(el.textContent);
    }
    return out;
  });
}

async function drawnText() {
  return (await drawn()).map(([heading, lines]) => [heading, ...lines].join('\n')).join('\n');
}

async function openStatus() {
  await s.showStatus.click();
  assert.equal(await s.statusDetails.isVisible(), true);
}

describe('asking the plug-in', options, () => {
  test('Status shows the view in place of the settings and asks once; Back returns to them', async () => {
    await openStatus();
    assert.deepEqual(await s.posted(), ['status:|']);
    assert.equal(await s.folder.isVisible(), false);
    assert.equal(await s.focusedId(), 'status-details');
    assert.match(await s.message.textContent(), /Asking/);
    // Pressing again while the view is up is not possible; reopening asks again.
    await s.back.click();
    assert.equal(await s.folder.isVisible(), true);
    assert.equal(await s.focusedId(), 'show-status');
    await openStatus();
    assert.deepEqual(await s.posted(), ['status:|', 'status:|']);
  });

  test('while a render is still waiting it asks again about once a second, and stops when none waits', async () => {
    await s.close();
    await openPage({ beforeLoad: (page) => page.clock.install() });
    await openStatus();
    const waiting = status((st) => {
      st.renders.unshift({ garment: 'Dress', started: '2025-03-14 10:42:07', outcome: 'waiting', seconds: 3 });
    });
    await s.deliver(waiting);
    assert.match(await drawnText(), /Dress: still waiting \(3 seconds so far\)\./);
    await s.page.clock.runFor(900);
    assert.deepEqual(await s.posted(), ['status:|']);
    await s.page.clock.runFor(200);
    assert.deepEqual(await s.posted(), ['status:|', 'status:|']);
    // No second request while one is unanswered, however long it takes.
    await s.page.clock.runFor(5000);
    assert.equal((await s.posted()).length, 2);
    await s.deliver(status());
    await s.page.clock.runFor(5000);
    assert.equal((await s.posted()).length, 2, 'nothing waits any more');
    // Back stops the refreshing too.
    await s.deliver(waiting);
    await s.back.click();
    await s.page.clock.runFor(5000);
    assert.equal((await s.posted()).length, 2);
  });

  test('answers the page did not ask for, or does not know, change nothing', async () => {
    // A status answer outside the view, and answers of a later plug-in.
    for (const text of [status(), 'open-log-folder:|', 'later-answer:|<b>x</b>', 'x-y:|true:E:\\Tex']) {
      await s.deliver(text);
    }
    assert.deepEqual({ avatar: await s.avatar.isChecked(), folder: await s.folder.inputValue() },
      { avatar: false, folder: 'D:/Assets/Tex/VStitcher' });
    assert.equal(await s.save.isEnabled(), true);
    assert.equal(await s.message.textContent(), '');
    await openStatus();
    await s.deliver('later-answer:|{"renderer":null}');
    assert.deepEqual(await drawn(), []);
    assert.deepEqual(await s.posted(), ['status:|']);
  });

  test('an answer that is not a JSON object is said so', async () => {
    await openStatus();
    for (const text of ['status:|', 'status:|not json', 'status:|[1,2]', 'status:|"text"', 'status:|null']) {
      await s.deliver(text);
      assert.match(await s.message.textContent(), /cannot be read/, text);
    }
  });
});

describe('drawing the answer in plain words', options, () => {
  test('a working installation', async () => {
    await openStatus();
    await s.deliver(status());
    assert.deepEqual(await drawn(), [
      ['Renderer', [
        'Vantrix 9 (installed for this user) is the one Render to Vantrix starts.',
        `Program: ${BIN9}\\Vantrix.exe`]],
      ['Live link', [
        'The live link of Vantrix 9 (installed for this user) confirms renders.',
        `Library: ${BIN9}\\orvvantrixlive6_64.so`,
        'Its library runs in a process of the plug-in\u2019s own, away from VStitcher (process 4242).']],
      ['Textures folder', [
        'Folder: D:/Assets/Tex/VStitcher (the default)',
        `Default: D:/Assets/Tex/VStitcher, from Vantrix\u2019s settings file ${RES9}\\VX9Settings.xml.`,
        'The default is read when VStitcher loads the plug-in.']],
      ['Recent renders', [
        '2025-03-14 10:40:51  Coat: failed after 21 seconds: VANTRIX IMPORT FAILED.',
        '2025-03-14 10:39:02  Summer Dress: arrived after 1 second.']],
      ['Trace log', [`File: ${RES9}\\sceneapi.log`, 'Size: 48213 bytes.']],
    ]);
    assert.equal(await s.message.textContent(), '');
  });

  const IMPORT_FAILED = 'renders cannot be confirmed and will end in "VANTRIX IMPORT FAILED" after about 20 seconds';
  const cases = [
    // [name, change to the working answer, lines that must be drawn]
    ['no Vantrix at all', (st) => { st.renderer = null; st.live_link = null; }, [
      'No Vantrix 8 to 20 found: Render to Vantrix will end in VANTRIX INSTALLATION NOT FOUND.',
      'No Vantrix 8 or 9 found for the live link.']],
    ['only Vantrix 10', (st) => {
      st.renderer = { version: 10, for_all_users: true, program: 'C:\\V10\\Vantrix.exe' };
      st.live_link = null;
    }, [
      'Vantrix 10 (installed for all users) is the one Render to Vantrix starts.',
      `No Vantrix 8 or 9 found for the live link: ${IMPORT_FAILED}.`]],
    ['Vantrix 9 and 10: the live link is another version', (st) => {
      st.renderer = { version: 10, for_all_users: false, program: 'C:\\V10\\Vantrix.exe' };
    }, ['Render to Vantrix starts Vantrix 10, but the live link is that of Vantrix 9, another installation.']],
    ['the same version in the other hive', (st) => { st.live_link.for_all_users = true; }, [
      'The live link is that of another installation of Vantrix 9 than the one started.']],
    ['no live-link library', (st) => { st.live_link.files[1].exists = false; }, [
      `No live-link library of Vantrix 9 (installed for this user) in ${BIN9}: ${IMPORT_FAILED}.`,
      `Missing: ${BIN9}\\orvvantrixlive6_32.so`, `Missing: ${BIN9}\\orvvantrixlive6_64.so`]],
    ['a program path that cannot be read', (st) => { st.renderer.program = null; }, [
      'Vantrix 9 (installed for this user) is registered, but the path of its program cannot be read: ' +
        'Render to Vantrix will end in VANTRIX INSTALLATION NOT FOUND.']],
    ['no settings file', (st) => {
      Object.assign(st.textures, { folder: '', exists: false, is_folder: false, is_default: true });
      st.textures.default = { folder: '', source: 'no-settings-file', settings_file: `${RES9}\\VX9Settings.xml` };
    }, [
      'No textures folder is set and there is no default: Render to Vantrix will say ' +
        '"Textures directory must be an exisiting directory".',
      `No default folder: Vantrix\u2019s settings file ${RES9}\\VX9Settings.xml does not exist.`]],
    ['an unreadable settings file', (st) => {
      st.textures.default = { folder: '', source: 'unreadable', settings_file: `${RES9}\\VX9Settings.xml` };
    }, [`No default folder: Vantrix\u2019s settings file ${RES9}\\VX9Settings.xml cannot be read.`]],
    ['a settings file without a folder', (st) => {
      st.textures.default = { folder: '', source: 'no-folder', settings_file: `${RES9}\\VX9Settings.xml` };
    }, [`No default folder: Vantrix\u2019s settings file ${RES9}\\VX9Settings.xml names no textures folder.`]],
    ['no renderer for the default', (st) => { st.textures.default = { folder: '', source: 'no-renderer', settings_file: null }; },
      ['No default folder: no Vantrix 6 to 20 was found when VStitcher loaded the plug-in.']],
    ['a stored folder that is gone', (st) => {
      Object.assign(st.textures, { folder: 'E:\\Gone', exists: false, is_folder: false, is_default: false });
    }, ['Folder: E:\\Gone',
      'This folder does not exist: Render to Vantrix will ask whether to use the default folder instead.']],
    ['a folder that is a file', (st) => {
      Object.assign(st.textures, { folder: 'E:\\file.txt', exists: true, is_folder: false, is_default: false });
    }, ['This is a file, not a folder.']],
    ['a live-link program left out of the install', (st) => {
      Object.assign(st.live_link_helper, { running: false, pid: null, program_exists: false });
    }, [
      'The plug-in\u2019s live-link program is missing: C:\\Program Files\\VStitcher\\Plugins\\VantrixLiveLink.exe. ' +
        'Renders end in "VANTRIX LIVE LINK FAILED" until VantrixLiveLink.exe is copied next to VantrixPlugin.dll.']],
    ['a live link whose process crashed', (st) => {
      Object.assign(st.live_link_helper, { running: false, pid: null, last_exit_code: 3221225477 });
      st.renders = [{ garment: 'A', started: '2025-03-14 10:00:00', outcome: 'failed', seconds: 2,
        reason: 'VANTRIX LIVE LINK FAILED', helper_exit_code: 3221225477 }];
    }, [
      'The live link of Vantrix 9 (installed for this user) confirms renders.',
      'Its library runs in a process of the plug-in\u2019s own, away from VStitcher; the next render starts it.',
      'That process last ended during a render with exit code 0xC0000005: the render ended in ' +
        '"VANTRIX LIVE LINK FAILED", and the next one starts it afresh.',
      '2025-03-14 10:00:00  A: failed after 2 seconds: VANTRIX LIVE LINK FAILED. ' +
        'The live link\u2019s process ended with exit code 0xC0000005.']],
    ['a renderer that closed first, with its own code or a crash\'s', (st) => {
      st.renders = [
        { garment: 'A', started: '2025-03-14 10:00:00', outcome: 'failed', seconds: 1,
          reason: 'VANTRIX CLOSED BEFORE THE MODEL ARRIVED', renderer_exit: { after_ms: 400, exit_code: 3 } },
        { garment: 'B', started: '2025-03-14 09:00:00', outcome: 'failed', seconds: 12,
          reason: 'VANTRIX CLOSED BEFORE THE MODEL ARRIVED', renderer_exit: { after_ms: 12345, exit_code: 3221225477 } },
        { garment: 'C', started: '2025-03-14 08:00:00', outcome: 'failed', seconds: 0,
          reason: 'VANTRIX CLOSED BEFORE THE MODEL ARRIVED', renderer_exit: { after_ms: 'soon', exit_code: -1 } },
      ];
    }, ['2025-03-14 10:00:00  A: failed after 1 second: VANTRIX CLOSED BEFORE THE MODEL ARRIVED. ' +
        'Vantrix closed after 0.4 s with exit code 3.',
      '2025-03-14 09:00:00  B: failed after 12 seconds: VANTRIX CLOSED BEFORE THE MODEL ARRIVED. ' +
        'Vantrix closed after 12.3 s with exit code 0xC0000005.',
      '2025-03-14 08:00:00  C: failed after 0 seconds: VANTRIX CLOSED BEFORE THE MODEL ARRIVED.']],
    ['no renders and no log yet', (st) => { st.renders = []; st.log = { path: `${RES9}\\sceneapi.log`, exists: false, size: 0 }; },
      ['No renders since VStitcher loaded the plug-in.', 'Not written yet.']],
    ['no folder for the log', (st) => { st.log = { path: null, exists: false, size: 0, folder_exists: false }; },
      ['No Vantrix 5 to 20 found, so there is no trace log.']],
    ['every outcome of a render', (st) => {
      st.renders = [
        { garment: 'A', started: '2025-03-14 10:00:00', outcome: 'waiting', seconds: 1 },
        { garment: 'B', started: '2025-03-14 09:00:00', outcome: 'failed', seconds: 0, reason: 'VANTRIX INSTALLATION NOT FOUND' },
        { garment: 'C', started: '2025-03-14 08:00:00', outcome: 'failed', seconds: 0, reason: 'CREATE VANTRIX PROCESS FAILED' },
      ];
    }, ['2025-03-14 10:00:00  A: still waiting (1 second so far).',
      '2025-03-14 09:00:00  B: failed after 0 seconds: VANTRIX INSTALLATION NOT FOUND.',
      '2025-03-14 08:00:00  C: failed after 0 seconds: CREATE VANTRIX PROCESS FAILED.']],
  ];
  for (const [name, change, lines] of cases) {
    test(name, async () => {
      await openStatus();
      await s.deliver(status(change));
      const all = (await drawn()).flatMap(([, l]) => l);
      for (const line of lines) assert.ok(all.includes(line), `${JSON.stringify(line)} in ${JSON.stringify(all, null, 1)}`);
    });
  }

  // Only an explicit null means that nothing was found; a part that is missing
  // or of another type is one the plug-in could not read, and says so.
  test('a part missing from the answer says it could not be read, not that nothing is there', async () => {
    await openStatus();
    for (const part of ['renderer', 'live_link', 'textures', 'renders', 'log']) {
      await s.deliver(status((st) => { delete st[part]; }));
      const text = await drawnText();
      assert.match(text, / could not be read\./, part);
      for (const none of ['No Vantrix 8 to 20 found', 'No Vantrix 8 or 9 found', 'No textures folder is set',
        'No renders since', 'no trace log']) {
        assert.ok(!text.includes(none), `${part}: ${none}`);
      }
      await s.deliver(status((st) => { st[part] = 'wrong type'; }));
      assert.match(await drawnText(), / could not be read\./, `${part} of another type`);
    }
  });

  test('a status the plug-in could not gather says so and draws no fact', async () => {
    await openStatus();
    // What the plug-in answers when gathering failed, and what an answer naming no part means.
    for (const answer of ['{"error":"the plug-in could not gather it"}', '{}', '{"unknown":1}']) {
      await s.deliver(status());
      assert.notDeepEqual(await drawn(), []);
      await s.deliver(`status:|${answer}`);
      assert.deepEqual(await drawn(), [], answer);
      assert.match(await s.message.textContent(), /^The status could not be read/, answer);
      assert.equal(await s.page.evaluate(() => document.querySelector('#status-note').classList.contains('problem')),
        true);
    }
    assert.equal(await s.message.textContent(), 'The status could not be read.');
    await s.deliver('status:|{"error":"the plug-in could not gather it"}');
    assert.equal(await s.message.textContent(), 'The status could not be read: the plug-in could not gather it.');
  });

  test('problems stand out from what works', async () => {
    await openStatus();
    await s.deliver(status((st) => { st.live_link = null; }));
    const marked = await s.page.evaluate(() => [...document.querySelectorAll('#status-sections p.problem')]
      .map((p) => p.textContent));
    assert.deepEqual(marked, [
      'No Vantrix 8 or 9 found for the live link: renders cannot be confirmed and will end in ' +
        '"VANTRIX IMPORT FAILED" after about 20 seconds.',
      '2025-03-14 10:40:51  Coat: failed after 21 seconds: VANTRIX IMPORT FAILED.']);
  });
});

// The settings' sources: the designer's own value, the machine-wide preset
// the IT department deployed, or neither. Each case gives the two settings
// different sources, so one read for the other shows.
describe('where each setting came from', options, () => {
  const BY_YOU = ['Set by you.', 'set by you'];
  const BY_IT = ['Preset for this machine by your IT department.', 'preset for this machine by your IT department'];
  const NEITHER = ['Not set by you or your IT department.', 'the default'];
  const FOLDER_LINE = 'Folder: D:/Assets/Tex/VStitcher (the default)';
  const withSettings = (settings) => status((st) => { st.settings = settings; });

  const cases = [
    // [avatar's value and source, textures folder's source, the avatar's line, the folder's source line]
    [['true', 'machine'], 'user', [`The avatar is exported with the garment (${BY_IT[1]}).`, false], BY_YOU[0]],
    [['false', 'default'], 'machine', [`The garment is exported without the avatar (${NEITHER[1]}).`, false], BY_IT[0]],
    [['True', 'user'], 'default',
      [`The avatar setting is "True" (${BY_YOU[1]}), neither true nor false: it goes to Vantrix as it is.`, true], NEITHER[0]],
  ];
  for (const [[value, avatarSource], folderSource, [avatarLine, problem], folderLine] of cases) {
    test(`avatar ${JSON.stringify(value)} from ${avatarSource}, folder from ${folderSource}`, async () => {
      await openStatus();
      await s.deliver(withSettings({
        include_avatar: { value, source: avatarSource },
        textures_dir: { value: 'D:/Assets/Tex/VStitcher', source: folderSource },
      }));
      const sections = Object.fromEntries(await drawn());
      assert.deepEqual(sections.Avatar, [avatarLine]);
      assert.deepEqual(sections['Textures folder'].slice(0, 2), [FOLDER_LINE, folderLine]);
      const marked = await s.page.evaluate(() => [...document.querySelectorAll('#status-sections p.problem')]
        .map((p) => p.textContent));
      assert.equal(marked.includes(avatarLine), problem, 'marked as a problem');
    });
  }

  // An older plug-in sends no such part; a broken one, parts of other shapes.
  const unknown = [
    ['no settings part', undefined],
    ['settings null', null],
    ['settings a text', 'user'],
    ['settings a list', [{ value: 'true', source: 'user' }]],
    ['entries of other types', { include_avatar: 'true', textures_dir: ['user'] }],
    ['sources it does not know', { include_avatar: { value: 'true', source: 'group-policy' },
      textures_dir: { value: 'D:/Tex', source: 'constructor' } }],
    ['sources of other types', { include_avatar: { value: 'true', source: ['user'] },
      textures_dir: { value: 'D:/Tex', source: null } }],
    ['no sources', { include_avatar: { value: 'true' }, textures_dir: { value: 'D:/Tex' } }],
  ];
  for (const [name, settings] of unknown) {
    test(`${name}: nothing is said about sources, and the rest is drawn as before`, async () => {
      await openStatus();
      await s.deliver(status());
      const before = await drawn();
      await s.deliver(withSettings(settings));
      assert.deepEqual(await drawn(), before);
      assert.equal(await s.message.textContent(), '');
    });
  }

  test('a value of another type leaves out only the avatar\'s line, not the folder\'s source', async () => {
    await openStatus();
    await s.deliver(withSettings({ include_avatar: { value: true, source: 'user' },
      textures_dir: { value: 'D:/Tex', source: 'machine' } }));
    const sections = Object.fromEntries(await drawn());
    assert.equal(sections.Avatar, undefined);
    assert.deepEqual(sections['Textures folder'].slice(0, 2), [FOLDER_LINE, BY_IT[0]]);
  });
});

describe('a hostile answer is drawn as text', options, () => {
  test('markup, unknown fields, wrong types and huge texts create no element and keep the window\'s width', async () => {
    await openStatus();
    const before = await s.page.evaluate(() => document.getElementsByTagName('*').length);
    const huge = 'W'.repeat(200_000);
    const answer = working();
    answer.renderer.program = '<img src=x onerror=alert(1)>';
    answer.renders = [
      { garment: '<script>alert(2)</script><svg onload=alert(3)>', started: '<b>now</b>', outcome: 'failed',
        seconds: 5, reason: '<iframe src="javascript:alert(4)"></iframe>' },
      { garment: huge, started: 7, outcome: 'arrived', seconds: '12' },
      { garment: 'Odd', outcome: 'exploded', seconds: -4 },
      'not an object', null, 42,
      { garment: 'Sixth', outcome: 'arrived', seconds: 1 },
      { garment: 'Seventh', outcome: 'arrived', seconds: 1 },
    ];
    answer.live_link.files = 'not a list';
    answer.textures.default = { source: 'from-elsewhere', folder: 123 };
    answer.log = { path: huge, exists: 'yes', size: 'many' };
    answer.unknown = { deeply: ['nested', { html: '<b>bold</b>' }] };
    const json = JSON.stringify(answer).replace(/^\{/, '{"__proto__":{"polluted":true},"constructor":"x",');
    await s.deliver(`status:|${json}`);
    await s.page.waitForTimeout(100);

    const text = await drawnText();
    assert.ok(text.includes('Program: <img src=x onerror=alert(1)>'), text.slice(0, 500));
    assert.ok(text.includes('<b>now</b>  <script>alert(2)</script><svg onload=alert(3)>: failed after 5 seconds: ' +
      '<iframe src="javascript:alert(4)"></iframe>.'));
    assert.ok(text.includes('Where the default folder comes from is not known.'));
    assert.ok(!text.includes('Sixth') && !text.includes('Seventh'), 'no more than five renders');
    assert.ok(!text.includes('Odd'), 'an unknown outcome is left out');
    // A huge text is cut, and wraps instead of widening the page.
    assert.ok(text.length < 5000, `${text.length} characters drawn`);
    assert.ok(text.includes('W'.repeat(600) + '\u2026'));
    const after = await s.page.evaluate(() => ({
      count: document.getElementsByTagName('*').length,
      injected: document.querySelectorAll('img, b, svg, iframe').length,
      wide: document.documentElement.scrollWidth > innerWidth,
      polluted: ({}).polluted === true,
    }));
    const headings = (await drawn()).length;
    const lines = (await drawn()).reduce((n, [, l]) => n + l.length, 0);
    assert.deepEqual(after, { count: before + headings + lines, injected: 0, wide: false, polluted: false });
  });

  test('a text of up to 600 characters is drawn whole, and a longer one is cut after its 600th', async () => {
    await openStatus();
    for (const length of [599, 600, 601]) {
      const garment = 'G'.repeat(length);
      await s.deliver(status((st) => { st.renders[0].garment = garment; }));
      const want = length > 600 ? `${'G'.repeat(600)}\u2026` : garment;
      const line = (await drawn()).flatMap(([, l]) => l).find((l) => l.includes('GGG'));
      assert.equal(line, `2025-03-14 10:40:51  ${want}: failed after 21 seconds: VANTRIX IMPORT FAILED.`, `${length}`);
    }
  });
});

describe('Copy details', options, () => {
  test('puts every drawn line on the clipboard as plain text', async () => {
    await s.close();
    await openPage({ permissions: ['clipboard-read', 'clipboard-write'] });
    await openStatus();
    await s.deliver(status((st) => { st.renders[0].garment = 'Coat <b>Łukasz</b> 纹理'; }));
    await s.copyDetails.click();
    await s.page.waitForFunction(() => document.getElementById('status-note').textContent !== '');
    assert.equal(await s.message.textContent(), 'The details are on the clipboard.');
    const copied = await s.page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, [
      'Vantrix plug-in status',
      '',
      'Renderer',
      '  Vantrix 9 (installed for this user) is the one Render to Vantrix starts.',
      `  Program: ${BIN9}\\Vantrix.exe`,
      '',
      'Live link',
      '  The live link of Vantrix 9 (installed for this user) confirms renders.',
      `  Library: ${BIN9}\\orvvantrixlive6_64.so`,
      '  Its library runs in a process of the plug-in\u2019s own, away from VStitcher (process 4242).',
      '',
      'Textures folder',
      '  Folder: D:/Assets/Tex/VStitcher (the default)',
      `  Default: D:/Assets/Tex/VStitcher, from Vantrix\u2019s settings file ${RES9}\\VX9Settings.xml.`,
      '  The default is read when VStitcher loads the plug-in.',
      '',
      'Recent renders',
      '  2025-03-14 10:40:51  Coat <b>Łukasz</b> 纹理: failed after 21 seconds: VANTRIX IMPORT FAILED.',
      '  2025-03-14 10:39:02  Summer Dress: arrived after 1 second.',
      '',
      'Trace log',
      `  File: ${RES9}\\sceneapi.log`,
      '  Size: 48213 bytes.',
      '',
    ].join('\n'));
    assert.equal(await s.focusedId(), 'copy-details');
  });

  test('holds where each setting came from', async () => {
    await s.close();
    await openPage({ permissions: ['clipboard-read', 'clipboard-write'] });
    await openStatus();
    await s.deliver(status((st) => {
      st.settings = { include_avatar: { value: 'true', source: 'machine' },
        textures_dir: { value: 'D:/Assets/Tex/VStitcher', source: 'user' } };
    }));
    await s.copyDetails.click();
    await s.page.waitForFunction(() => document.getElementById('status-note').textContent !== '');
    const copied = await s.page.evaluate(() => navigator.clipboard.readText());
    assert.ok(copied.includes(['', 'Avatar',
      '  The avatar is exported with the garment (preset for this machine by your IT department).',
      '', 'Textures folder', '  Folder: D:/Assets/Tex/VStitcher (the default)', '  Set by you.', ''].join('\n')), copied);
  });

  test('before any answer there is nothing to copy, and it says so', async () => {
    await openStatus();
    await s.copyDetails.click();
    assert.match(await s.message.textContent(), /no details/);
  });
});

describe('Open log folder', options, () => {
  const cases = [
    // [the plug-in's answer, what the view says]
    ['open-log-folder:|', 'The log\u2019s folder is open in Explorer.'],
    ['open-log-folder:|The log\'s folder does not exist.', 'The log\u2019s folder was not opened: The log\'s folder does not exist.'],
    ['open-log-folder:|<b>markup</b>', 'The log\u2019s folder was not opened: <b>markup</b>'],
  ];
  for (const [answer, said] of cases) {
    test(`${JSON.stringify(answer)} says ${JSON.stringify(said)}`, async () => {
      await openStatus();
      await s.deliver(status());
      await s.openLogFolder.click();
      await s.openLogFolder.press('Enter');  // one request until the answer
      assert.deepEqual(await s.posted(), ['status:|', 'open-log-folder:|']);
      await s.deliver(answer);
      assert.equal(await s.message.textContent(), said);
      assert.equal(await s.page.locator('#status-note b').count(), 0);
      await s.openLogFolder.click();
      assert.deepEqual(await s.posted(), ['status:|', 'open-log-folder:|', 'open-log-folder:|']);
    });
  }
});

describe('keyboard only', options, () => {
  test('Tab goes through the view\'s details and buttons; Escape goes back, and then cancels', async () => {
    // From the folder field, which has focus on opening.
    for (let i = 0; i < 4; i++) await s.page.keyboard.press('Tab');
    assert.equal(await s.focusedId(), 'show-status', 'Status comes after Save and Cancel');
    await s.page.keyboard.press('Enter');
    assert.equal(await s.focusedId(), 'status-details');
    await s.deliver(status());
    const order = [];
    for (let i = 0; i < 3; i++) {
      await s.page.keyboard.press('Tab');
      order.push(await s.page.evaluate(() => {
        const el = document.activeElement;
        const style = getComputedStyle(el);
        return `${el.id}${style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1 ? '' : ' (no focus mark)'}`;
      }));
    }
    assert.deepEqual(order, ['copy-details', 'open-log-folder', 'back']);
    await s.page.keyboard.press('Shift+Tab');
    await s.page.keyboard.press('Shift+Tab');
    await s.page.keyboard.press('Shift+Tab');
    assert.equal(await s.focusedId(), 'status-details');
    // The details scroll with the keys.
    await s.page.keyboard.press('End');
    assert.ok(await s.page.evaluate(() => scrollY > 0), 'End scrolled the details');
    await s.page.keyboard.press('Escape');
    assert.equal(await s.folder.isVisible(), true);
    assert.equal(await s.focusedId(), 'show-status');
    assert.deepEqual(await s.posted(), ['status:|']);
    await s.page.keyboard.press('Escape');
    assert.deepEqual(await s.posted(), ['status:|', '']);
  });

  test('a held Escape goes back once: its repeats do not cancel, and the edits stay', async () => {
    await s.folder.fill('D:/Edited');
    await openStatus();
    await s.page.keyboard.down('Escape');
    assert.equal(await s.folder.isVisible(), true);
    // The key's repeats, as a held key sends them.
    await s.page.keyboard.down('Escape');
    await s.page.keyboard.down('Escape');
    await s.page.keyboard.up('Escape');
    assert.deepEqual(await s.posted(), ['status:|'], 'not cancelled');
    assert.equal(await s.folder.inputValue(), 'D:/Edited');
    await s.page.keyboard.press('Escape');
    assert.deepEqual(await s.posted(), ['status:|', ''], 'a new press cancels');
  });

  test('Space on Status opens the view; Enter on Back returns', async () => {
    await s.showStatus.focus();
    await s.page.keyboard.press('Space');
    assert.equal(await s.statusDetails.isVisible(), true);
    await s.back.focus();
    await s.page.keyboard.press('Enter');
    assert.equal(await s.folder.isVisible(), true);
  });
});

describe('opened in a plain browser, without VStitcher', options, () => {
  test('the view says it is not connected and asks nothing', async () => {
    await s.close();
    s = await harness.open({ withHost: false });
    await openStatus();
    assert.match(await s.message.textContent(), /not connected/i);
    await s.openLogFolder.click();
    await s.copyDetails.click();
    await s.back.click();
  });
});
