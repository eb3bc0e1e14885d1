// Behaviour of the settings page as VStitcher sees it: the texts it
// receives, the replies it posts, and how a user drives it.
import { after, afterEach, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { startHarness, SUITE_TIMEOUT_MS } from './harness.mjs';

const STATUS = 'false:D:/Assets/Tex/VStitcher';
const options = { timeout: SUITE_TIMEOUT_MS };

let harness;
let s;

before(async () => { harness = await startHarness(); }, options);
after(async () => { await harness?.close(); });

// Every test opens a fresh page; none may leave a script error behind.
beforeEach(async () => { s = await harness.open(); });
afterEach(async () => {
  const errors = s.errors.map(String);
  await s.close();
  assert.deepEqual(errors, [], 'page raised script errors');
});

async function fields() {
  return { avatar: await s.avatar.isChecked(), folder: await s.folder.inputValue() };
}

describe('status messages from the host', options, () => {
  const cases = [
    // [text from host, checkbox, folder]
    ['false:D:/Assets/Tex/VStitcher', false, 'D:/Assets/Tex/VStitcher'],
    ['true:C:\\Data', true, 'C:\\Data'],
    ['true:C:\\a:b\\c', true, 'C:\\a:b\\c'],
    ['true:C:\\Users\\José\\Textures', true, 'C:\\Users\\José\\Textures'],
    ['false:C:\\Users\\Łukasz\\纹理', false, 'C:\\Users\\Łukasz\\纹理'],
    ['true: \\\\server\\share\\tex ', true, ' \\\\server\\share\\tex '],
    ['true:', true, ''],
    ['TRUE:E:\\Tex', false, 'E:\\Tex'],
    [' true:E:\\Tex', false, 'E:\\Tex'],
    ['yes:E:\\Tex', false, 'E:\\Tex'],
    // No colon: the whole text stands for both parts.
    ['true', true, 'true'],
    ['D', false, 'D'],
    ['', false, ''],
  ];

  for (const [text, avatar, folder] of cases) {
    test(`${JSON.stringify(text)} shows avatar=${avatar}, folder ${JSON.stringify(folder)}`, async () => {
      // Start from the opposite state so both fields really have to change.
      await s.deliver(`${!avatar}:X:\\previous`);
      await s.deliver(text);
      assert.deepEqual(await fields(), { avatar, folder });

      // Receiving settings is no reason to answer; saving them sends them back intact.
      assert.deepEqual(await s.posted(), []);
      await s.save.click();
      assert.deepEqual(await s.posted(), [`${avatar}:${folder}`]);
    });
  }

  test('markup in a host text is shown literally and creates no element', async () => {
    const before = await s.page.evaluate(() => document.getElementsByTagName('*').length);
    const texts = [
      ['false:<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
      ['<b>true</b>:<script>alert(2)</script><svg onload=alert(3)>', '<script>alert(2)</script><svg onload=alert(3)>'],
    ];
    for (const [text, folder] of texts) {
      await s.deliver(text);
      assert.deepEqual(await fields(), { avatar: false, folder });
    }
    await s.page.waitForTimeout(100);
    const after = await s.page.evaluate(() => ({
      count: document.getElementsByTagName('*').length,
      injected: document.querySelectorAll('img, b, svg').length,
    }));
    assert.deepEqual(after, { count: before, injected: 0 });
    assert.deepEqual(s.dialogs, []);
  });

  test('a message that is not text is ignored', async () => {
    await s.deliver(STATUS);
    await s.deliver({ folder: 'E:\\Other' });
    await s.deliver(42);
    assert.deepEqual(await fields(), { avatar: false, folder: 'D:/Assets/Tex/VStitcher' });
  });
});

describe('replies to the host', options, () => {
  const cases = [
    // [what the user does, the replies expected]
    ['saves unchanged', async () => { await s.save.click(); }, ['false:D:/Assets/Tex/VStitcher']],
    ['ticks the box and saves', async () => {
      await s.avatar.click();
      await s.save.click();
    }, ['true:D:/Assets/Tex/VStitcher']],
    ['ticks the box twice and saves', async () => {
      await s.avatar.click();
      await s.avatar.click();
      await s.save.click();
    }, ['false:D:/Assets/Tex/VStitcher']],
    ['types a folder with outer spaces and saves', async () => {
      await s.folder.fill('  E:\\New Folder\\ ');
      await s.save.click();
    }, ['false:  E:\\New Folder\\ ']],
    ['ticks the box, types a non-ASCII folder with colons and saves', async () => {
      await s.avatar.click();
      await s.folder.fill('C:\\Users\\Łukasz\\纹理:2');
      await s.save.click();
    }, ['true:C:\\Users\\Łukasz\\纹理:2']],
    ['clears the folder and saves', async () => {
      await s.folder.fill('');
      await s.save.click();
    }, ['false:']],
    ['cancels', async () => { await s.cancel.click(); }, ['']],
    ['edits both fields, then cancels', async () => {
      await s.avatar.click();
      await s.folder.fill('E:\\Elsewhere');
      await s.cancel.click();
    }, ['']],
  ];

  for (const [name, act, replies] of cases) {
    test(`user ${name}`, async () => {
      await s.deliver(STATUS);
      await act();
      assert.deepEqual(await s.posted(), replies);
    });
  }
});

describe('keyboard only', options, () => {
  test('Tab visits checkbox, folder, Save, Cancel in order, each with a visible focus mark', async () => {
    await s.deliver(STATUS);
    const order = ['include-avatar', 'textures-folder', 'save', 'cancel'];
    const visited = [];
    for (let i = 0; i < order.length; i++) {
      await s.page.keyboard.press('Tab');
      visited.push(await s.page.evaluate(() => {
        const el = document.activeElement;
        const style = getComputedStyle(el);
        return {
          id: el.id,
          outlined: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1,
        };
      }));
    }
    assert.deepEqual(visited, order.map((id) => ({ id, outlined: true })));

    await s.page.keyboard.press('Shift+Tab');
    assert.equal(await s.focusedId(), 'save');
  });

  test('Space toggles the box, typing sets the folder, Enter saves', async () => {
    await s.deliver(STATUS);
    await s.page.keyboard.press('Tab');
    await s.page.keyboard.press('Space');
    assert.equal(await s.avatar.isChecked(), true);
    await s.page.keyboard.press('Space');
    assert.equal(await s.avatar.isChecked(), false);
    await s.page.keyboard.press('Space');

    await s.page.keyboard.press('Tab');
    await s.page.keyboard.press('ControlOrMeta+A');
    await s.page.keyboard.type('E:\\Textures\\Ünterwäsche');
    assert.deepEqual(await s.posted(), []);
    await s.page.keyboard.press('Enter');
    assert.deepEqual(await s.posted(), ['true:E:\\Textures\\Ünterwäsche']);
  });

  // Number of Tab presses from page load to reach each control.
  const tabsTo = { checkbox: 1, folder: 2, save: 3, cancel: 4 };
  const keyCases = [
    ['Escape', 'checkbox', ['']],
    ['Escape', 'folder', ['']],
    ['Escape', 'save', ['']],
    ['Enter', 'folder', [STATUS]],
    ['Enter', 'save', [STATUS]],
    ['Space', 'save', [STATUS]],
    ['Enter', 'cancel', ['']],
    ['Space', 'cancel', ['']],
  ];
  for (const [key, where, replies] of keyCases) {
    test(`${key} on ${where} replies ${JSON.stringify(replies)}`, async () => {
      await s.deliver(STATUS);
      for (let i = 0; i < tabsTo[where]; i++) await s.page.keyboard.press('Tab');
      await s.page.keyboard.press(key);
      assert.deepEqual(await s.posted(), replies);
    });
  }

  const labelCases = [
    ['Include avatar', async () => ({ focused: await s.focusedId(), checked: await s.avatar.isChecked() }),
      { focused: 'include-avatar', checked: true }],
    ['Textures folder:', async () => ({ focused: await s.focusedId() }), { focused: 'textures-folder' }],
  ];
  for (const [text, observe, expected] of labelCases) {
    test(`clicking the label "${text}" works its control`, async () => {
      await s.page.getByText(text, { exact: true }).click();
      assert.deepEqual(await observe(), expected);
    });
  }
});

describe('after Save the page keeps what the user typed', options, () => {
  test('a refused folder stays in the field and can be corrected and saved again', async () => {
    await s.deliver('true:D:/Assets/Tex/VStitcher');
    await s.folder.fill('D:\\Asets\\Tex');
    await s.save.click();
    // The host refuses with a native notice of its own: nothing comes back.
    await s.page.waitForTimeout(200);
    assert.deepEqual(await fields(), { avatar: true, folder: 'D:\\Asets\\Tex' });

    // Correct it in place: D:\As|ets\Tex -> D:\Assets\Tex
    await s.folder.press('Home');
    for (let i = 0; i < 'D:\\A'.length; i++) await s.folder.press('ArrowRight');
    await s.folder.press('s');
    await s.save.click();
    assert.deepEqual(await s.posted(), ['true:D:\\Asets\\Tex', 'true:D:\\Assets\\Tex']);
  });
});

describe('a status message does not overwrite what the user changed', options, () => {
  const tick = async () => { await s.avatar.click(); };
  const type = (text) => async () => { await s.folder.fill(text); };
  const status = (text) => async () => { await s.deliver(text); };

  const cases = [
    // [name, steps after the first status 'false:D:/Assets/Tex/VStitcher', fields expected]
    ['untouched fields follow every message',
      [status('true:N:\\One'), status('false:N:\\Two')], { avatar: false, folder: 'N:\\Two' }],
    ['an edited folder is kept, the box still follows',
      [type('E:\\Mine'), status('true:N:\\New')], { avatar: true, folder: 'E:\\Mine' }],
    ['a toggled box is kept, the folder still follows',
      [tick, status('false:N:\\New')], { avatar: true, folder: 'N:\\New' }],
    ['both edits survive the host re-sending its old settings after a Save',
      [tick, type('E:\\Mine'), async () => { await s.save.click(); }, status(STATUS), status(STATUS)],
      { avatar: true, folder: 'E:\\Mine' }],
    ['once the host agrees with the edit, later messages apply again',
      [type('E:\\Mine'), status('false:E:\\Mine'), status('false:N:\\Later')], { avatar: false, folder: 'N:\\Later' }],
  ];

  for (const [name, steps, expected] of cases) {
    test(name, async () => {
      await s.deliver(STATUS);
      for (const step of steps) await step();
      assert.deepEqual(await fields(), expected);
    });
  }
});

describe('opened in a plain browser, without VStitcher', options, () => {
  test('Save, Cancel and the keys do nothing and raise no error', async () => {
    await s.close();
    s = await harness.open({ withHost: false });
    const hostless = await s.page.evaluate(() => !(window.chrome && window.chrome.webview));
    assert.equal(hostless, true);

    await s.avatar.click();
    await s.folder.fill('E:\\Tex');
    await s.save.click();
    await s.folder.press('Enter');
    await s.folder.press('Escape');
    await s.cancel.click();
    assert.deepEqual(await fields(), { avatar: true, folder: 'E:\\Tex' });
    assert.match(await s.page.getByRole('status').textContent(), /not connected/i);
  });
});
