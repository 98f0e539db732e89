// What the Create tab's real-window test and its benchmark do as a user would: photos made by
// the web view's own JPEG encoder, the folder chosen in the real GTK dialog, fields typed,
// buttons pressed by their text.
import { execFileSync } from 'node:child_process';
import { mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';

import { answerFolderDialog, waitForStoredKey } from './page-user.mjs';
import { eventually, openWindow, userEnvironment, userFolders } from './webdriver.mjs';

/**
 * A window whose page starts with `apiKey` in the desktop's secret store (gnome-keyring on the
 * test's private bus, unlocked as a login would) and sends its service commands to `service`.
 */
export async function openWindowWithKey(service, apiKey) {
  process.env.VARAZA_TEST_SERVICE_URL = service.url;
  const folders = userFolders();
  execFileSync('gnome-keyring-daemon', ['--daemonize', '--unlock', '--components=secrets'], {
    env: userEnvironment(folders),
    input: 'test password',
    stdio: ['pipe', 'ignore', 'inherit'],
  });
  const window = await openWindow({ folders });
  try {
    const stored = await window.session.run(
      (apiKey) =>
        window.webkit.messageHandlers.varaza.postMessage({
          cmd: 'store_api_key',
          args: { apiKey },
        }),
      apiKey,
    );
    if (!stored || !('ok' in stored))
      throw new Error(`the key was not stored: ${JSON.stringify(stored)}`);
    // The folder dialog then opens in the test's folder: opened without one, GTK starts in its
    // recent-files view, where a typed path is not taken.
    await window.session.run(
      (base) => localStorage.setItem('varaza:last-source-dir', base),
      folders.base,
    );
    // The page reads the stored key and its settings once, at its start.
    await window.session.call('POST', '/refresh', {});
    await eventually(
      () => window.session.run(() => document.querySelectorAll('.card').length === 6),
      'the Create tab',
    );
    await waitForStoredKey(window.session);
    return window;
  } catch (error) {
    await window.close();
    throw error;
  }
}

/** Writes `count` distinct JPEGs of `width` x `height` into `folder`, named p001.jpg, … */
export async function makeJpegs(session, folder, count, { width = 1200, height = 800 } = {}) {
  mkdirSync(folder, { recursive: true });
  const names = [];
  for (let index = 1; index <= count; index++) {
    const data = await session.run(
      (index, width, height) => {
        const canvas = document.createElement('canvas');
        canvas.width = width;
        canvas.height = height;
        const context = canvas.getContext('2d');
        const gradient = context.createLinearGradient(0, 0, width, height);
        gradient.addColorStop(0, `hsl(${(index * 37) % 360} 70% 50%)`);
        gradient.addColorStop(1, `hsl(${(index * 37 + 120) % 360} 70% 30%)`);
        context.fillStyle = gradient;
        context.fillRect(0, 0, width, height);
        return canvas.toDataURL('image/jpeg', 0.9).split(',')[1];
      },
      index,
      width,
      height,
    );
    const name = `p${String(index).padStart(3, '0')}.jpg`;
    writeFileSync(path.join(folder, name), Buffer.from(data, 'base64'));
    names.push(name);
  }
  return names;
}

export async function findByXPath(session, xpath) {
  const element = await session.call('POST', '/element', { using: 'xpath', value: xpath });
  return Object.values(element)[0];
}

export const buttonNamed = (session, text) =>
  findByXPath(session, `//button[normalize-space()='${text}']`);

export async function clickButton(session, text) {
  await session.click(await buttonNamed(session, text));
}

/** Replaces the text of the field that `css` selects by typing `text` into it. */
export async function typeInto(session, css, text) {
  const field = await session.find(css);
  await session.call('POST', `/element/${field}/clear`, {});
  await session.call('POST', `/element/${field}/value`, { text });
}

/** The texts of the elements that `css` selects, in document order. */
export function textsOf(session, css) {
  return session.run((css) => [...document.querySelectorAll(css)].map((e) => e.textContent), css);
}

export function waitForText(session, css, text) {
  return eventually(
    async () => (await textsOf(session, css)).includes(text),
    `"${text}" in ${css}`,
  );
}

/** Presses "Choose source folder" and types `folder` into the GTK dialog, as a user would. */
export async function chooseSourceFolder(session, folder) {
  await clickButton(session, 'Choose source folder');
  await answerFolderDialog(folder);
  await eventually(
    async () => (await textsOf(session, '.card .path')).includes(folder),
    'the chosen folder on the Photos card',
  );
}

/** Saves the window's picture as a PNG file, to look at, with the end of the page in view. */
export async function screenshot(session, file) {
  await session.run(() => window.scrollTo(0, document.body.scrollHeight));
  await session.painted();
  const data = await session.call('GET', '/screenshot');
  writeFileSync(file, Buffer.from(data, 'base64'));
  return file;
}
