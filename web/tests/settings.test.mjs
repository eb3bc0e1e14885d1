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

async function saveEnabled() { return s.save.isEnabled(); }

describe('status messages from the host', options, () => {
  const cases = [
    // [text from host, checkbox, folder, the reply Save sends]
    ['false:D:/Assets/Tex/VStitcher', false, 'D:/Assets/Tex/VStitcher'],
    ['true:C:\\Data', true, 'C:\\Data'],
    ['true:C:\\a:b\\c', true, 'C:\\a:b\\c'],
    ['true:C:\\Users\\José\\Textures', true, 'C:\\Users\\José\\Textures'],
    ['false:C:\\Users\\Łukasz\\纹理', false, 'C:\\Users\\Łukasz\\纹理'],
    // Shown as it came; sent without the blanks no Windows path has.
    ['true: \\\\server\\share\\tex ', true, ' \\\\server\\share\\tex ', 'true:\\\\server\\share\\tex'],
    ['true:', true, ''],
  ];

  for (const [text, avatar, folder, reply = `${avatar}:${folder}`] of cases) {
    test(`${JSON.stringify(text)} shows avatar=${avatar}, folder ${JSON.stringify(folder)}`, async () => {
      // Start from the opposite state so both fields really have to change.
      await s.deliver(`${!avatar}:X:\\previous`);
      await s.deliver(text);
      assert.deepEqual(await fields(), { avatar, folder });

      // Receiving settings is no reason to answer; saving them sends them back.
      assert.deepEqual(await s.posted(), []);
      await s.save.click();
      assert.deepEqual(await s.posted(), [reply]);
    });
  }

  // No colon at all: the page cannot tell the host's settings apart, so it
  // keeps Save off rather than send back a guess.
  const unreadable = ['true', 'True', 'D', '', 'E\\Tex'];
  for (const text of unreadable) {
    test(`${JSON.stringify(text)} is not read: Save is off and the page says why`, async () => {
      await s.deliver(text);
      assert.equal(await saveEnabled(), false);
      assert.match(await s.message.textContent(), /cannot be read/);
      await s.save.click({ force: true });
      await s.folder.press('Enter');

      // After good settings, an unreadable message turns Save off again and keeps the fields.
      await s.deliver(STATUS);
      assert.equal(await saveEnabled(), true);
      assert.equal(await s.message.textContent(), '');
      await s.deliver(text);
      assert.equal(await saveEnabled(), false);
      assert.deepEqual(await fields(), { avatar: false, folder: 'D:/Assets/Tex/VStitcher' });
      await s.folder.press('Enter');
      assert.deepEqual(await s.posted(), []);
      // Cancel still works.
      await s.cancel.click();
      assert.deepEqual(await s.posted(), ['']);
    });
  }

  // An include-avatar part other than exactly true or false (a central
  // preset of "True" or "1", say): the box shows unticked with a note, and
  // Save stays on so the user can store a value the export can use.
  const HINT = 'Export the avatar together with the garment.';
  const presets = ['True', 'TRUE', '1', '0', 'yes', '', ' true', 'false ', 'true\u00a0', 'browse',
    '<b>true</b>'];
  for (const preset of presets) {
    test(`include-avatar ${JSON.stringify(preset)} shows unticked with a note; Save stores a valid choice`, async () => {
      await s.deliver('true:X:\\previous');
      assert.equal(await s.avatarNote.isVisible(), false);
      assert.equal(await s.avatarDescription(), HINT);

      await s.deliver(`${preset}:E:\\Tex`);
      assert.deepEqual(await fields(), { avatar: false, folder: 'E:\\Tex' });
      assert.equal(await s.avatarNote.isVisible(), true);
      const note = await s.avatarNote.textContent();
      assert.match(note, /cannot be read.*unticked/);
      assert.equal(await s.avatarDescription(), `${HINT} ${note}`);
      assert.equal(await s.message.textContent(), '');
      assert.equal(await saveEnabled(), true);
      await s.save.click();
      assert.deepEqual(await s.posted(), ['false:E:\\Tex']);

      // The host refuses the folder and sends the same again: ticking the box
      // shows the user's own choice, so the note goes, and Save stores it.
      await s.deliver(`${preset}:E:\\Tex`);
      assert.equal(await s.avatarNote.isVisible(), true);
      await s.avatar.click();
      assert.equal(await s.avatarNote.isVisible(), false);
      await s.folder.press('Enter');
      assert.deepEqual(await s.posted(), ['false:E:\\Tex', 'true:E:\\Tex']);

      // Once the host agrees, its next unreadable choice shows the note
      // again, and a readable one brings the hint back.
      await s.deliver('true:E:\\Tex');
      await s.deliver(`${preset}:E:\\Tex`);
      assert.deepEqual(await fields(), { avatar: false, folder: 'E:\\Tex' });
      assert.equal(await s.avatarNote.isVisible(), true);
      await s.deliver('false:E:\\Tex');
      assert.equal(await s.avatarNote.isVisible(), false);
      assert.equal(await s.avatarDescription(), HINT);
    });
  }

  test('markup in a host text is shown literally and creates no element', async () => {
    const before = await s.page.evaluate(() => document.getElementsByTagName('*').length);
    const texts = [
      ['false:<img src=x onerror=alert(1)>', '<img src=x onerror=alert(1)>'],
      ['false:<script>alert(2)</script><svg onload=alert(3)>', '<script>alert(2)</script><svg onload=alert(3)>'],
      ['browse:|<b>E:</b><img src=x onerror=alert(4)>', '<b>E:</b><img src=x onerror=alert(4)>'],
    ];
    for (const [text, folder] of texts) {
      await s.deliver(text);
      assert.deepEqual(await fields(), { avatar: false, folder });
    }
    await s.deliver('<b>true</b>:<img src=x onerror=alert(5)>');
    await s.page.waitForTimeout(100);
    const after = await s.page.evaluate(() => ({
      count: document.getElementsByTagName('*').length,
      injected: document.querySelectorAll('img, b, svg').length,
    }));
    assert.deepEqual(after, { count: before, injected: 0 });
    assert.deepEqual(s.dialogs, []);
  });

  test('a message that is not text changes no field but turns Save off and says so', async () => {
    for (const message of [{ folder: 'E:\\Other' }, 42, null]) {
      await s.deliver(STATUS);
      assert.equal(await saveEnabled(), true);
      await s.deliver(message);
      assert.deepEqual(await fields(), { avatar: false, folder: 'D:/Assets/Tex/VStitcher' });
      assert.equal(await saveEnabled(), false);
      assert.match(await s.message.textContent(), /cannot be read/);
    }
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
    }, ['false:E:\\New Folder\\']],
    ['pastes a path copied with Explorer\'s "Copy as path" and saves', async () => {
      await s.folder.fill('"C:\\Users\\Me\\My Textures"');
      await s.save.click();
    }, ['false:C:\\Users\\Me\\My Textures']],
    ['pastes a quoted path between blanks and tabs and saves', async () => {
      await s.folder.fill(' \t "E:\\Tex" \t');
      await s.save.click();
    }, ['false:E:\\Tex']],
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

describe('a typed or pasted folder loses only ASCII blanks, tabs, line ends and quotes at its ends', options, () => {
  // Windows keeps other spaces in names: a folder may begin or end with a
  // no-break (U+00A0), ideographic (U+3000) or em (U+2003) space.
  const cases = [
    // [what the field holds, the folder Save and Browse… send]
    ['E:\\Tex\u00a0', 'E:\\Tex\u00a0'],
    ['\u00a0E:\\Tex', '\u00a0E:\\Tex'],
    [' \t"E:\\纹理\u3000"\t ', 'E:\\纹理\u3000'],
    ['\u3000E:\\纹理', '\u3000E:\\纹理'],
    ['"\u2003E:\\Tex\u2003"', '\u2003E:\\Tex\u2003'],
    // Chromium turns line ends in a one-line field into blanks or drops them.
    ['\r\n "E:\\Tex\u2003" \r\n', 'E:\\Tex\u2003'],
    // Nothing to trim outside the wide spaces, so the quotes inside stay too.
    ['\u00a0 "E:\\Tex" \u3000', '\u00a0 "E:\\Tex" \u3000'],
  ];
  for (const [typed, sent] of cases) {
    test(`${JSON.stringify(typed)} is sent as ${JSON.stringify(sent)}`, async () => {
      await s.deliver(STATUS);
      await s.folder.fill(typed);
      await s.browse.click();
      await s.deliver('browse:|');
      await s.save.click();
      assert.deepEqual(await s.posted(), [`browse:|${sent}`, `false:${sent}`]);
    });
  }
});

describe('keyboard only', options, () => {
  test('the folder field has focus on opening; Tab visits every control in order, each with a visible focus mark', async () => {
    assert.equal(await s.focusedId(), 'textures-folder');
    await s.deliver(STATUS);
    assert.equal(await s.focusedId(), 'textures-folder');
    const outlined = () => s.page.evaluate(() => {
      const el = document.activeElement;
      const style = getComputedStyle(el);
      return { id: el.id, outlined: style.outlineStyle !== 'none' && parseFloat(style.outlineWidth) >= 1 };
    });
    await s.page.keyboard.press('Shift+Tab');
    const order = ['include-avatar', 'textures-folder', 'browse', 'save', 'cancel'];
    const visited = [await outlined()];
    for (let i = 1; i < order.length; i++) {
      await s.page.keyboard.press('Tab');
      visited.push(await outlined());
    }
    assert.deepEqual(visited, order.map((id) => ({ id, outlined: true })));

    await s.page.keyboard.press('Shift+Tab');
    assert.equal(await s.focusedId(), 'save');
  });

  test('Save is skipped by Tab until the settings have arrived', async () => {
    await s.page.keyboard.press('Tab');
    await s.page.keyboard.press('Tab');
    assert.equal(await s.focusedId(), 'cancel');
  });

  test('Space toggles the box, typing sets the folder, Enter saves', async () => {
    await s.deliver(STATUS);
    await s.page.keyboard.press('Shift+Tab');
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

  // Keys from the folder field, which has focus on opening, to each control.
  const moves = { checkbox: ['Shift+Tab'], folder: [], browse: ['Tab'], save: ['Tab', 'Tab'], cancel: ['Tab', 'Tab', 'Tab'] };
  const keyCases = [
    ['Escape', 'checkbox', ['']],
    ['Escape', 'folder', ['']],
    ['Escape', 'browse', ['']],
    ['Escape', 'save', ['']],
    ['Enter', 'folder', [STATUS]],
    ['Enter', 'save', [STATUS]],
    ['Space', 'save', [STATUS]],
    ['Enter', 'browse', ['browse:|D:/Assets/Tex/VStitcher']],
    ['Space', 'browse', ['browse:|D:/Assets/Tex/VStitcher']],
    ['Enter', 'cancel', ['']],
    ['Space', 'cancel', ['']],
  ];
  for (const [key, where, replies] of keyCases) {
    test(`${key} on ${where} replies ${JSON.stringify(replies)}`, async () => {
      await s.deliver(STATUS);
      for (const move of moves[where]) await s.page.keyboard.press(move);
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

describe('no accidental overwrite', options, () => {
  test('before the settings arrive, Save is off and neither a click nor Enter sends anything', async () => {
    assert.equal(await saveEnabled(), false);
    await s.save.click({ force: true });
    await s.folder.press('Enter');
    await s.avatar.click();
    await s.folder.fill('E:\\Typed');
    await s.folder.press('Enter');
    // A picked folder is not the host's settings either.
    await s.deliver('browse:|E:\\Picked');
    await s.folder.press('Enter');
    assert.equal(await saveEnabled(), false);
    assert.deepEqual(await s.posted(), []);

    await s.deliver(STATUS);
    assert.equal(await saveEnabled(), true);
    await s.folder.press('Enter');
    assert.deepEqual(await s.posted(), ['true:E:\\Picked']);
  });

  const once = [
    // [what the user does after the settings arrived, the replies expected]
    ['presses Enter twice', async () => {
      await s.folder.press('Enter');
      await s.folder.press('Enter');
    }, [STATUS]],
    ['double-clicks Save', async () => { await s.save.dblclick({ force: true }); }, [STATUS]],
    ['saves, then clicks Save again', async () => {
      await s.save.click();
      await s.save.click({ force: true });
    }, [STATUS]],
    ['saves, edits the folder and saves again', async () => {
      await s.save.click();
      await s.folder.fill('E:\\Fixed');
      await s.save.click();
    }, [STATUS, 'false:E:\\Fixed']],
    ['saves, hears the settings again (a refused folder) and saves the same again', async () => {
      await s.folder.fill('E:\\Made\\Later');
      await s.folder.press('Enter');
      await s.deliver(STATUS);
      await s.folder.press('Enter');
    }, ['false:E:\\Made\\Later', 'false:E:\\Made\\Later']],
    ['presses Escape twice', async () => {
      await s.page.keyboard.press('Escape');
      await s.page.keyboard.press('Escape');
      await s.cancel.click();
    }, ['']],
    ['cancels, then presses Enter', async () => {
      await s.cancel.click();
      await s.folder.press('Enter');
    }, ['']],
  ];
  for (const [name, act, replies] of once) {
    test(`user ${name}: ${replies.length} repl${replies.length === 1 ? 'y' : 'ies'}`, async () => {
      await s.deliver(STATUS);
      await act();
      assert.deepEqual(await s.posted(), replies);
    });
  }
});

describe('Browse…', options, () => {
  const NOT_OPENED = 'The folder picker could not be opened.';
  const cases = [
    // [name, field before, host's answer, field after, focus after, what the page says]
    ['a folder is chosen', 'D:\\Old', 'browse:|E:\\Chosen \\纹理', 'E:\\Chosen \\纹理', 'textures-folder', ''],
    ['the picker is cancelled', 'D:\\Old', 'browse:|', 'D:\\Old', 'browse', ''],
    ['a chosen folder with colons and blanks', '', 'browse:|\\\\srv\\a:b\\ c ', '\\\\srv\\a:b\\ c ', 'textures-folder', ''],
    // Not "nothing chosen": the designer chose nothing because nothing came up.
    ['the picker could not be opened', 'D:\\Old', 'browse:||', 'D:\\Old', 'browse', NOT_OPENED],
  ];
  for (const [name, before, answer, after, focus, says] of cases) {
    test(`${name}: the field holds ${JSON.stringify(after)}`, async () => {
      await s.deliver(STATUS);
      await s.folder.fill(before);
      await s.browse.click();
      assert.deepEqual(await s.posted(), [`browse:|${before}`]);
      await s.deliver(answer);
      assert.deepEqual(await fields(), { avatar: false, folder: after });
      assert.equal(await s.focusedId(), focus);
      assert.equal(await s.message.textContent(), says);
      await s.save.click();
      assert.deepEqual((await s.posted()).slice(1), [`false:${after.trim()}`]);
    });
  }

  test('a picker that could not be opened is said until the next answer, and Browse… asks again', async () => {
    await s.deliver(STATUS);
    await s.browse.click();
    await s.deliver('browse:||');
    assert.equal(await s.message.textContent(), NOT_OPENED);
    assert.match(await s.message.getAttribute('class'), /\bproblem\b/);
    await s.browse.click();
    assert.equal((await s.posted()).length, 2);
    await s.deliver('browse:|E:\\Chosen');
    assert.equal(await s.message.textContent(), '');
    assert.deepEqual(await fields(), { avatar: false, folder: 'E:\\Chosen' });
  });

  test('the picker\'s answer leaves what else the page says', async () => {
    await s.deliver('true');
    await s.browse.click();
    await s.deliver('browse:|');
    assert.match(await s.message.textContent(), /cannot be read/);
  });

  test('the picker starts from the field\'s folder without quotes or blanks', async () => {
    await s.deliver(STATUS);
    await s.folder.fill('  "C:\\Users\\Me\\Tex"  ');
    await s.browse.click();
    assert.deepEqual(await s.posted(), ['browse:|C:\\Users\\Me\\Tex']);
  });

  test('one picker at a time: pressing again before the answer asks nothing', async () => {
    await s.deliver(STATUS);
    await s.browse.click();
    await s.browse.click();
    await s.browse.press('Enter');
    assert.equal(await s.focusedId(), 'browse');
    assert.equal((await s.posted()).length, 1);
    await s.deliver('browse:|');
    await s.browse.click();
    assert.equal((await s.posted()).length, 2);
  });

  test('a chosen folder survives the host re-sending its settings', async () => {
    await s.deliver(STATUS);
    await s.browse.click();
    await s.deliver('browse:|E:\\Chosen');
    await s.deliver(STATUS);
    assert.deepEqual(await fields(), { avatar: false, folder: 'E:\\Chosen' });
  });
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
    assert.equal(await saveEnabled(), false);
    await s.save.click({ force: true });
    await s.browse.click();
    await s.folder.press('Enter');
    await s.folder.press('Escape');
    await s.cancel.click();
    assert.deepEqual(await fields(), { avatar: true, folder: 'E:\\Tex' });
    assert.match(await s.page.getByRole('status').textContent(), /not connected/i);
  });
});
