// The journey's actions with the keyboard alone (Tab, Enter, Space, Escape), and a focus ring
// a user can see on every control Tab reaches, in the light and the dark theme.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { after, before, test } from 'node:test';
import { promisify } from 'node:util';

import { FakeService } from './fake-service.mjs';
import {
  isolated,
  reloadPage,
  unlockKeyring,
  visibleWindowsNamed,
  waitForStoredKey,
} from './page-user.mjs';
import {
  eventually,
  openWindow,
  removeFolders,
  sleep,
  strayGraceMs,
  userFolders,
} from './webdriver.mjs';

const run = promisify(execFile);
const keys = { Tab: '\uE004', Enter: '\uE007', Space: ' ', Escape: '\uE00C' };

function press(session, key) {
  const value = keys[key];
  return session
    .call('POST', '/actions', {
      actions: [
        {
          type: 'key',
          id: 'keyboard',
          actions: [
            { type: 'keyDown', value },
            { type: 'keyUp', value },
          ],
        },
      ],
    })
    .then(() => session.call('DELETE', '/actions'));
}

// The focused control as the test names it, with its focus ring as drawn.
function focused() {
  const element = document.activeElement;
  if (!element || element === document.body) return null;
  const style = getComputedStyle(element);
  const field = ['INPUT', 'SELECT', 'TEXTAREA'].includes(element.tagName);
  const label =
    element.getAttribute('aria-label') ??
    (field
      ? element.closest('label')?.textContent.trim() ||
        element.getAttribute('placeholder') ||
        element.id
      : element.textContent.trim());
  return {
    name: `${element.tagName.toLowerCase()} ${field ? `${element.type} ` : ''}${label}`.slice(
      0,
      60,
    ),
    ring: style.outlineStyle !== 'none' && Number.parseFloat(style.outlineWidth) >= 2,
    ringColour: style.outlineColor,
    background: getComputedStyle(document.body).backgroundColor,
  };
}

// Tab from the top of the page until the focus comes round again; every stop on the way.
async function tabOrder(session) {
  await session.run(() => document.activeElement?.blur());
  const stops = [];
  for (let i = 0; i < 60; i++) {
    await press(session, 'Tab');
    const stop = await session.run(focused);
    if (stop === null || stops.some((s) => s.name === stop.name)) break;
    stops.push(stop);
  }
  return stops;
}

async function tabTo(session, name) {
  for (let i = 0; i < 60; i++) {
    await press(session, 'Tab');
    const stop = await session.run(focused);
    if (stop?.name === name) return;
  }
  throw new Error(`Tab never reached ${name}`);
}

async function windowOpen(title) {
  return (await visibleWindowsNamed(title)).length > 0;
}

const galleries = ['Ana & Rui', 'Bea & Caio', 'Carla'].map((name, i) => ({
  id: `g${i}`,
  name,
  accessToken: `t${i}`,
  createdAt: '2024-05-01T10:00:00Z',
  photoCount: 4,
  selectedCount: 0,
  annotatedCount: 0,
  style: 'classic',
}));

// One keyring serves the file's session bus: both windows share its folders.
const folders = userFolders();
before(() => unlockKeyring(folders));
after(() => removeFolders(folders));

// One theme a file run (VARAZA_THEME light or dark; both when unset): a second window on the
// same session bus does not get its gallery list, which is still to be understood.
const themes = [
  ['light', 'Adwaita'],
  ['dark', 'Adwaita:dark'],
].filter(([theme]) => (process.env.VARAZA_THEME ?? theme) === theme);
for (const [theme, gtkTheme] of themes) {
  test(`${theme}: every action of the day is reached and done from the keyboard, with a visible ring`, async (t) => {
    const service = await FakeService.start();
    t.after(() => service.stop());
    service.on('GET', '/galleries', { json: { galleries } });
    service.on('GET', '/galleries/g1/selections', { json: { photos: [] } });
    service.on('GET', '/galleries/g1/annotated-photos', { json: { photos: [] } });
    service.on('GET', '/galleries/g2/selections', { json: { photos: [] } });
    service.on('GET', '/galleries/g2/annotated-photos', { json: { photos: [] } });
    const window = await openWindow({
      folders,
      env: { VARAZA_TEST_SERVICE_URL: service.url, LANGUAGE: 'en_US', GTK_THEME: gtkTheme },
    });
    t.after(() => window.close());
    const { session } = window;
    await session.invoke('store_api_key', { apiKey: 'keyboard-key' });
    await reloadPage(session);
    await waitForStoredKey(session);

    const createStops = await tabOrder(session);
    for (const expected of [
      'button Menu',
      'button Create a gallery',
      'button Manage galleries',
      'button Choose source folder',
      'input checkbox JPEG',
      'input checkbox TIFF',
      'input radio Text',
      'input text © Your Name',
      'select',
      'input text Gallery name',
    ]) {
      assert.ok(
        createStops.some((s) => s.name.startsWith(expected)),
        `${expected} in ${JSON.stringify(createStops.map((s) => s.name))}`,
      );
    }
    for (const stop of createStops) {
      assert.ok(stop.ring, `a focus ring on ${stop.name}`);
      assert.notEqual(stop.ringColour, stop.background, `the ring of ${stop.name} stands out`);
    }

    // The folder dialog opens from Enter and goes away with Escape, leaving the page as it was.
    await session.run(() => document.activeElement?.blur());
    await tabTo(session, 'button Choose source folder');
    await press(session, 'Enter');
    await eventually(() => windowOpen('Choose a folder'), 'the folder dialog');
    await run('xdotool', ['key', 'Escape']);
    await eventually(async () => !(await windowOpen('Choose a folder')), 'the dialog to close');
    assert.equal(
      await session.run(() => document.querySelector('.path').textContent),
      'No folder chosen',
    );

    // Manage with Space on its tab; rows open with Enter and with Space.
    await session.run(() => document.activeElement?.blur());
    await tabTo(session, 'button Manage galleries');
    await press(session, 'Space');
    await eventually(
      () => session.run(() => document.querySelectorAll('.gallery-row').length === 3),
      'the list',
    );
    const manageStops = await tabOrder(session);
    for (const stop of manageStops) assert.ok(stop.ring, `a focus ring on ${stop.name}`);
    const active = () =>
      session.run(() => document.querySelector('.gallery-row.active strong')?.textContent ?? null);
    await session.run(() => document.activeElement?.blur());
    await tabTo(session, `div View selections: ${isolated('Bea & Caio')}`);
    await press(session, 'Enter');
    await eventually(async () => (await active()) === 'Bea & Caio', 'Enter to open the row');
    await tabTo(session, `div View selections: ${isolated('Carla')}`);
    await press(session, 'Space');
    await eventually(async () => (await active()) === 'Carla', 'Space to open the row');

    // The delete confirmation opens from Enter on the row's button and closes with Escape.
    await press(session, 'Tab');
    assert.equal((await session.run(focused)).name, 'button Delete');
    await press(session, 'Enter');
    await eventually(
      () => session.run(() => !!document.querySelector('.modal')),
      'the confirmation',
    );
    await press(session, 'Escape');
    await eventually(
      () => session.run(() => !document.querySelector('.modal')),
      'Escape to close it',
    );
    await sleep(strayGraceMs);
    assert.deepEqual(service.requests('DELETE'), []);
  });
}
